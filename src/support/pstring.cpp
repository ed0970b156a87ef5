// pstring.cpp - the routines over length-prefixed strings: numbers, NUL-terminated text, edits.
#include "support/pstring.h"

#include "support/ascii.h"

namespace torvik {

// Out of line on purpose: inlined into callers that build the text from a
// temporary std::string, GCC 12's -Warray-bounds misreads the copy's bounds.
void PString::assign(std::string_view text) noexcept {
  length_ = static_cast<std::uint8_t>(text.size() < kMaxLength ? text.size() : kMaxLength);
  // memmove: the text may be a part of this very string.
  if (length_ != 0) std::memmove(bytes_, text.data(), length_);
}

bool PString::append(std::string_view text) noexcept {
  std::size_t room = kMaxLength - length_;
  std::size_t n = text.size() < room ? text.size() : room;
  if (n != 0) std::memmove(bytes_ + length_, text.data(), n);
  length_ = static_cast<std::uint8_t>(length_ + n);
  return n == text.size();
}
namespace {

constexpr char kMinus = '-';
constexpr std::uint32_t kDecimalBase = 10;
constexpr unsigned kBitsPerHexDigit = 4;
constexpr std::uint32_t kHexDigitMask = 0xF;
constexpr char kHexDigits[] = "0123456789ABCDEF";

bool IsDigit(char c) noexcept { return c >= '0' && c <= '9'; }
bool IsLower(char c) noexcept { return c >= 'a' && c <= 'z'; }
bool IsNumberChar(char c) noexcept { return IsDigit(c) || c == kMinus; }

unsigned CutWidth(unsigned width) noexcept {
  return width < PString::kMaxLength ? width : static_cast<unsigned>(PString::kMaxLength);
}

// The 1-based position a cursor routine starts from; 0 when nothing is left,
// in which case the cursor must stay as it is.
std::size_t StartOf(const PString& s, Cursor pos) noexcept {
  std::size_t start = pos == 0 ? 1 : pos;
  return start > s.size() ? 0 : start;
}

Cursor PastEnd(const PString& s) noexcept { return static_cast<Cursor>(s.size() + 1); }

// The bytes of s from 1-based position first to last, both included.
PString Slice(const PString& s, std::size_t first, std::size_t last) noexcept {
  if (last < first) return PString();
  return PString(s.view().substr(first - 1, last - first + 1));
}

}  // namespace

PString operator+(const PString& a, const PString& b) noexcept {
  PString joined = a;
  joined.append(b.view());
  return joined;
}

std::uint32_t StrToLong(const PString& s) noexcept {
  std::uint32_t value = 0;
  for (char c : s) {
    if (!IsDigit(c)) break;
    // Unsigned arithmetic wraps modulo 2^32, as the board's 32-bit values do.
    value = value * kDecimalBase + static_cast<std::uint32_t>(c - '0');
  }
  return value;
}

PString LongToStr(std::uint32_t n) noexcept {
  char reversed[10];
  std::size_t count = 0;
  do {
    reversed[count++] = static_cast<char>('0' + n % kDecimalBase);
    n /= kDecimalBase;
  } while (n != 0);
  PString text;
  while (count != 0) text.push_back(reversed[--count]);
  return text;
}

PString HexStr(std::uint32_t n, unsigned width) noexcept {
  PString text;
  text.resize(CutWidth(width), '0');
  for (std::size_t i = text.size(); i != 0 && n != 0; --i) {
    text[i - 1] = kHexDigits[n & kHexDigitMask];
    n >>= kBitsPerHexDigit;
  }
  return text;
}

PString AsciizToStr(const void* bytes, std::size_t room) noexcept {
  std::size_t limit = room < PString::kMaxLength ? room : PString::kMaxLength;
  const char* text = static_cast<const char*>(bytes);
  const void* nul = std::memchr(text, kNul, limit);
  std::size_t length = nul == nullptr ? limit : static_cast<std::size_t>(static_cast<const char*>(nul) - text);
  return PString(std::string_view(text, length));
}

std::size_t StrToAsciiz(const PString& s, void* field, std::size_t room) noexcept {
  if (room == 0) return 0;
  std::size_t count = s.size() < room ? s.size() : room - 1;
  char* out = static_cast<char*>(field);
  if (count != 0) std::memcpy(out, s.data(), count);
  out[count] = kNul;
  return count;
}

PString UpperStr(const PString& s) noexcept {
  PString upper = s;
  for (std::size_t i = 0; i < upper.size(); ++i) {
    if (IsLower(upper[i])) upper[i] = static_cast<char>(upper[i] - 'a' + 'A');
  }
  return upper;
}

PString PadRight(const PString& s, unsigned width, char fill) noexcept {
  PString padded = s;
  padded.resize(CutWidth(width), fill);
  return padded;
}

PString PadLeft(const PString& s, unsigned width, char fill) noexcept {
  std::size_t w = CutWidth(width);
  if (s.size() >= w) return PString(s.view().substr(s.size() - w));
  PString padded;
  padded.resize(w - s.size(), fill);
  padded.append(s.view());
  return padded;
}

PString TrimChar(const PString& s, char c) noexcept {
  std::size_t first = 0;
  std::size_t last = s.size();
  while (first < last && s[first] == c) ++first;
  while (last > first && s[last - 1] == c) --last;
  return PString(s.view().substr(first, last - first));
}

PString DigitsOnly(const PString& s) noexcept {
  PString digits;
  for (char c : s) {
    if (IsDigit(c)) digits.push_back(c);
  }
  return digits;
}

PString NextNumber(const PString& s, Cursor& pos) noexcept {
  std::size_t at = StartOf(s, pos);
  if (at == 0) return PString();
  while (at <= s.size() && !IsNumberChar(s[at - 1])) ++at;
  if (at > s.size()) {
    pos = PastEnd(s);
    return PString();
  }
  std::size_t end = at;
  while (end <= s.size() && IsNumberChar(s[end - 1])) ++end;
  // The cursor rests on the byte that ended the run, so the next call starts there.
  pos = static_cast<Cursor>(end);
  return Slice(s, at, end - 1);
}

PString NextWord(const PString& s, char delimiter, Cursor& pos) noexcept {
  std::size_t at = StartOf(s, pos);
  if (at == 0) return PString();
  while (at <= s.size() && s[at - 1] == delimiter) ++at;
  if (at > s.size()) {
    pos = PastEnd(s);
    return PString();
  }
  std::size_t end = at;
  while (end <= s.size() && s[end - 1] != delimiter) ++end;
  // One delimiter is consumed; the next call skips the rest of the run.
  pos = end > s.size() ? PastEnd(s) : static_cast<Cursor>(end + 1);
  return Slice(s, at, end - 1);
}

PString NextField(const PString& s, char delimiter, Cursor& pos) noexcept {
  std::size_t at = StartOf(s, pos);
  if (at == 0) return PString();
  std::size_t end = at;
  while (end <= s.size() && s[end - 1] != delimiter) ++end;
  pos = end > s.size() ? PastEnd(s) : static_cast<Cursor>(end + 1);
  return Slice(s, at, end - 1);
}

PString RestFrom(const PString& s, Cursor& pos) noexcept {
  std::size_t at = StartOf(s, pos);
  if (at == 0) return PString();
  pos = PastEnd(s);
  return Slice(s, at, s.size());
}

void AppendStr(PString& dest, const PString& src) noexcept { dest.append(src.view()); }

void ReplaceChar(PString& s, char oldChar, char newChar) noexcept {
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == oldChar) s[i] = newChar;
  }
}

void OverwriteAt(PString& dest, const PString& src, unsigned p) noexcept {
  // Position 0 reads as 1, as a cursor does: nothing is ever written before the string.
  std::size_t first = p == 0 ? 1 : p;
  std::size_t end = first + src.size() - 1;  // last position src would reach
  if (end > dest.size()) dest.resize(end, ' ');
  for (std::size_t i = 0; i < src.size(); ++i) {
    std::size_t at = first + i;
    if (at > PString::kMaxLength) break;
    dest[at - 1] = src[i];
  }
}

}  // namespace torvik
