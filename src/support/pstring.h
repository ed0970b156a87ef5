// pstring.h - the system's length-prefixed strings and the routines over them.
//
// A PString holds 0 to 255 bytes inline (no heap): a length byte and the bytes.
// Every operation that would make it longer than 255 cuts there. Bytes are the
// PC code page's; only '0'..'9', 'A'..'Z', 'a'..'z' and '-' are ever classified.
//
// Positions of the routines below count from 1, as the board's texts do; the
// container-style members (operator[], data()) count from 0 like C++.
// A cursor is a caller-held position; 0 reads as 1, and a cursor past the end
// means nothing is left (the routine returns "" and leaves the cursor alone).
// Nothing here allocates, fails or does I/O.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace torvik {

class PString {
 public:
  static constexpr std::size_t kMaxLength = 255;

  constexpr PString() noexcept = default;
  PString(std::string_view text) noexcept { assign(text); }  // NOLINT: implicit on purpose
  PString(const char* text) noexcept {
    if (text != nullptr) assign(std::string_view(text));
  }  // NOLINT

  std::size_t size() const noexcept { return length_; }
  bool empty() const noexcept { return length_ == 0; }
  const char* data() const noexcept { return bytes_; }
  char* data() noexcept { return bytes_; }
  std::string_view view() const noexcept { return {bytes_, length_}; }
  std::string str() const { return std::string(view()); }
  const char* begin() const noexcept { return bytes_; }
  const char* end() const noexcept { return bytes_ + length_; }

  // 0-based access; the byte as unsigned.
  char& operator[](std::size_t index) noexcept { return bytes_[index]; }
  char operator[](std::size_t index) const noexcept { return bytes_[index]; }
  std::uint8_t byte(std::size_t index) const noexcept { return static_cast<std::uint8_t>(bytes_[index]); }

  void clear() noexcept { length_ = 0; }
  // Takes the text's first 255 bytes; the text may be a part of this very string.
  void assign(std::string_view text) noexcept;
  // Appends, cutting at 255. Returns false when something was cut.
  bool push_back(char c) noexcept {
    if (length_ == kMaxLength) return false;
    bytes_[length_++] = c;
    return true;
  }
  bool append(std::string_view text) noexcept;
  // New bytes (when growing) are set to fill.
  void resize(std::size_t n, char fill = ' ') noexcept {
    if (n > kMaxLength) n = kMaxLength;
    for (std::size_t i = length_; i < n; ++i) bytes_[i] = fill;
    length_ = static_cast<std::uint8_t>(n);
  }

  friend bool operator==(const PString& a, const PString& b) noexcept { return a.view() == b.view(); }
  friend bool operator==(const PString& a, std::string_view b) noexcept { return a.view() == b; }
  friend bool operator==(const PString& a, const char* b) noexcept { return a.view() == std::string_view(b); }

 private:
  std::uint8_t length_ = 0;
  char bytes_[kMaxLength]{};
};

PString operator+(const PString& a, const PString& b) noexcept;  // cut at 255

// A caller-held position for the cursor routines; holds 0 to 256 and more.
using Cursor = unsigned;

// --- numbers and text
std::uint32_t StrToLong(const PString& s) noexcept;        // leading decimal digits, mod 2^32
PString LongToStr(std::uint32_t n) noexcept;               // unsigned decimal
PString HexStr(std::uint32_t n, unsigned width) noexcept;  // exactly width upper-case digits (cut at 255)

// --- the NUL-terminated form of the user record's text fields
// Reads up to the first NUL, at most 255 bytes and never more than `room`.
PString AsciizToStr(const void* bytes, std::size_t room) noexcept;
// Writes the characters and one NUL into a field of `room` bytes; a string that
// does not fit is cut to room - 1 characters so the NUL stays inside the field.
// Bytes after the NUL keep what they held. Returns the characters written.
std::size_t StrToAsciiz(const PString& s, void* field, std::size_t room) noexcept;

// --- case and fixed width
PString UpperStr(const PString& s) noexcept;
PString PadRight(const PString& s, unsigned width, char fill) noexcept;
PString PadLeft(const PString& s, unsigned width, char fill) noexcept;

// --- trimming and filtering
PString TrimChar(const PString& s, char c) noexcept;
PString DigitsOnly(const PString& s) noexcept;

// --- cursor routines (s unchanged; pos read and advanced)
PString NextNumber(const PString& s, Cursor& pos) noexcept;  // run of digits and '-'
PString NextWord(const PString& s, char delimiter, Cursor& pos) noexcept;
PString NextField(const PString& s, char delimiter, Cursor& pos) noexcept;
PString RestFrom(const PString& s, Cursor& pos) noexcept;

// --- in place
void AppendStr(PString& dest, const PString& src) noexcept;
void ReplaceChar(PString& s, char oldChar, char newChar) noexcept;
// Writes src over dest from 1-based position p (0 reads as 1); dest never
// shrinks, and nothing lands past 255. A p more than one past dest's end fills
// the gap with blanks.
void OverwriteAt(PString& dest, const PString& src, unsigned p) noexcept;

}  // namespace torvik
