// compile_line.cpp - the compiler's line transform of the tilde notation.
#include "tools/compile_line.h"

#include <cstdint>

#include "tools/colour_notation.h"

namespace torvik {
namespace {

// Replaces each number between two tildes with the colour code byte and the number's value modulo
// 256, copying the text around it.
constexpr std::uint32_t kAttributeValues = 256;

}  // namespace

PString CompileLine(const PString& line) noexcept {
  PString result;
  Cursor pos = 1;
  while (pos <= line.size()) {
    AppendStr(result, NextField(line, kNotationTilde, pos));
    if (pos > line.size()) break;
    PString number = NextField(line, kNotationTilde, pos);
    // Two tildes side by side stand for one literal tilde: "a~~b" becomes "a~b".
    if (number.empty()) {
      result.push_back(kNotationTilde);
    } else {
      result.push_back(kColourCode);
      result.push_back(static_cast<char>(StrToLong(number) % kAttributeValues));
    }
  }
  return result;
}

}  // namespace torvik
