// compile_line.cpp - the compiler's line transform of the tilde notation.
//
// One pass over the bytes: the result is byte for byte that of the notation's
// defining steps (the text up to the next "~" with NextField, then the number
// up to the closing "~", read with StrToLong), which make a string copy per
// field and would leave the compiler many times slower than copying the file.
#include "notation/compile_line.h"

#include <cstdint>

#include "notation/colour_notation.h"

namespace torvik {
namespace {

constexpr std::uint32_t kDecimalBase = 10;

bool IsDigit(char c) noexcept { return c >= '0' && c <= '9'; }

}  // namespace

std::size_t CompileLineInto(std::string_view line, char* out) noexcept {
  const char* at = line.data();
  const char* end = at + line.size();
  char* to = out;
  while (at != end) {
    std::size_t run = CopyRunBefore(at, end, kNotationTilde, to);
    at += run;
    to += run;
    if (at == end) break;
    if (++at == end) break;  // a "~" at the very end opens nothing

    // StrToLong of the field up to the closing "~": its leading digits, mod 2^32.
    const char* close = at;
    std::uint32_t number = 0;
    for (; close != end && IsDigit(*close); ++close) {
      number = number * kDecimalBase + static_cast<std::uint32_t>(*close - '0');
    }
    while (close != end && *close != kNotationTilde) ++close;  // unclosed: the rest of the line

    if (close == at) {
      *to++ = kNotationTilde;
    } else {
      *to++ = kColourCode;
      *to++ = static_cast<char>(static_cast<std::uint8_t>(number));  // modulo 256
    }
    at = close == end ? end : close + 1;
  }
  return static_cast<std::size_t>(to - out);
}

PString CompileLine(const PString& line) noexcept {
  char compiled[kTransformRoom];
  return PString(std::string_view(compiled, CompileLineInto(line.view(), compiled)));
}

}  // namespace torvik
