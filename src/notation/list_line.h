// list_line.h - one screen-file line turned back into the tilde notation.
//
// Every colour code (0x01 and an attribute byte A) becomes "~", the decimal
// digits of A, "~"; a "~" of the screen becomes "~~", which the compiler
// reads as one "~" (written as one, it would open a colour number and take
// the text after it: a listing must compile back to its screen); every other
// byte is copied. A 0x01 that ends the line has no attribute byte to read: it
// is copied as it stands, so that compiling the listing gives it back and
// nothing is lost. The result is cut at 255 characters. Pure.
#pragma once

#include <cstddef>
#include <string_view>

#include "notation/compile_line.h"
#include "support/pstring.h"

namespace torvik {

PString ListLine(const PString& line) noexcept;

// ListLine into `out` of kTransformRoom bytes (compile_line.h); returns the
// result's length. What the lister runs on every line.
std::size_t ListLineInto(std::string_view line, char* out) noexcept;

}  // namespace torvik
