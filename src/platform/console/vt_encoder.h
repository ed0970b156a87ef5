// vt_encoder.h - the ANSI/VT sequences that the terminal console sends to the
// sysop's terminal (xterm, tmux, the Linux console, VTE).
//
// Pure: values in, bytes out; nothing is written anywhere. The attribute is
// always sent whole (a reset first), so the terminal's state never has to be
// guessed: the 8 foregrounds as 30-37, the 8 bright ones as 90-97 (bold is a
// font on many terminals, not a colour), the backgrounds as 40-47, blink as 5.
// Positions are 1-based columns and rows of the terminal.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "support/ascii.h"

namespace torvik {

inline constexpr std::string_view kResetAttributes = "\x1b[0m";
// DECSTBM without bounds: the whole terminal scrolls again (the cursor goes home).
inline constexpr std::string_view kResetScrollRegion = "\x1b[r";
inline constexpr std::string_view kCursorHome = "\x1b[H";
inline constexpr std::string_view kClearTerminal = "\x1b[2J";
inline constexpr std::string_view kShowCursor = "\x1b[?25h";
// IND: one row down in the same column, scrolling the region at its bottom.
inline constexpr std::string_view kIndex =
    "\x1b"
    "D";

// The ANSI colour number (0-7) of a PC colour (bit 0 blue, 1 green, 2 red).
int AnsiColourOf(int pcColour);
// SGR that sets the whole PC attribute: ESC [ 0 ; [5 ;] fg ; bg m.
std::string SgrOfAttribute(std::uint8_t attribute);
// CUP: ESC [ row ; column H.
std::string CursorTo(int column, int row);
// DECSTBM: ESC [ top ; bottom r.
std::string ScrollRegion(int top, int bottom);
// ECH: ESC [ n X, blanks n cells from the cursor on in the current colours;
// the cursor stays.
std::string EraseCharacters(int count);
// CUF / CUB / CUU: ESC [ n C, ESC [ n D, ESC [ n A.
std::string CursorForward(int count);
std::string CursorBack(int count);
std::string CursorUp(int count);

}  // namespace torvik
