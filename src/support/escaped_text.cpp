// escaped_text.cpp - the \xNN form of unprintable bytes, both ways.
#include "support/escaped_text.h"

#include "support/ascii.h"

namespace torvik {
namespace {

// One encoder serves both outward forms, which differ only in whether a backslash is doubled; the
// decoder walks its text once and gives up at the first malformed escape.
constexpr char kBackslash = '\\';
constexpr char kFirstPrintable = 0x20;
constexpr char kHexDigits[] = "0123456789ABCDEF";

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string EscapedBytes(std::string_view bytes, bool doubleBackslash) {
  std::string text;
  text.reserve(bytes.size());
  for (char c : bytes) {
    if (c == kBackslash && doubleBackslash) {
      text += "\\\\";
    } else if (c >= kFirstPrintable && c < kDelete) {
      text += c;
    } else {
      // Where char is signed, 0xE9 is negative and its shift would index before kHexDigits; as
      // unsigned it gives E, then 9.
      const auto byte = static_cast<unsigned char>(c);
      text += "\\x";
      text += kHexDigits[byte >> 4];
      text += kHexDigits[byte & 0x0F];
    }
  }
  return text;
}

}  // namespace

std::string EscapeText(std::string_view bytes) { return EscapedBytes(bytes, true); }

std::string VisibleText(std::string_view bytes) { return EscapedBytes(bytes, false); }

std::optional<std::string> UnescapeText(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != kBackslash) {
      bytes += text[i];
      continue;
    }
    // Tested before the four-character check, because a doubled backslash may be the last two
    // characters of the text.
    if (i + 1 < text.size() && text[i + 1] == kBackslash) {
      bytes += kBackslash;
      ++i;
      continue;
    }
    // \xNN: four characters from here.
    if (text.size() - i < 4 || text[i + 1] != 'x') return std::nullopt;
    const int high = HexValue(text[i + 2]);
    const int low = HexValue(text[i + 3]);
    if (high < 0 || low < 0) return std::nullopt;
    // \x4A gives 4 * 16 + 10 = 74, the letter J. The step of 3 and the loop's own ++i then pass
    // all four characters.
    bytes += static_cast<char>(high * 16 + low);
    i += 3;
  }
  return bytes;
}

}  // namespace torvik
