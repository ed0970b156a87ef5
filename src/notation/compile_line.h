// compile_line.h - one line of the tilde notation turned into screen-file bytes.
//
// "~N~" becomes the colour code 0x01, N modulo 256, where N is the run of
// decimal digits at the start of the text between the tildes (none reads as 0:
// "~ 14~", "~x~" give 0x01 0x00); "~~" stands for one "~"; a "~" without a
// closing one takes the rest of the line as its number; a "~" at the very end
// is dropped. Every other byte, 0x01 too, is copied. The result is never
// longer than the line. Pure.
#pragma once

#include <cstddef>
#include <string_view>

#include "notation/byte_run.h"
#include "support/pstring.h"

namespace torvik {

PString CompileLine(const PString& line) noexcept;

// What a line transform writing into a buffer needs there: 255 bytes and the
// slack of the word-wise copy.
inline constexpr std::size_t kTransformRoom = PString::kMaxLength + kRunSlack;

// CompileLine for a line of at most 255 bytes, into `out` of kTransformRoom
// bytes; returns the result's length. What the compiler runs on every line.
std::size_t CompileLineInto(std::string_view line, char* out) noexcept;

}  // namespace torvik
