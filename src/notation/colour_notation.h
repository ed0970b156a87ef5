// colour_notation.h - the two characters of the screen-file text notation:
// the tilde, and the colour code it stands for (kColourCode, support/ascii.h).
//
// In a .TXT source a colour code is written as its attribute number between
// tildes ("~14~"); in a .SCR file it is the byte 0x01 and the attribute byte.
#pragma once

#include "support/ascii.h"

namespace torvik {

inline constexpr char kNotationTilde = '~';  // opens and closes a colour number

}  // namespace torvik
