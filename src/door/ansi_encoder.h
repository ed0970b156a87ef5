// ansi_encoder.h - the ANSI colour sequence that turns one text attribute into
// another at the caller's terminal.
//
// Pure: the attribute the terminal shows and the one wanted go in, the bytes
// to send come out (nothing when they are equal). A lost bright or blink bit
// can only be taken back by a reset ("0"), after which bold and blink are sent
// again as needed; a foreground or background is sent unless both are black.
#pragma once

#include <cstdint>

#include "support/pstring.h"

namespace torvik {

// No sequence is longer (ESC "[" and five elements); the reset rules out
// bold or blink after it, so in fact none exceeds 12.
inline constexpr std::size_t kAnsiColourMaxLength = 14;

// ESC "[2J": clear the screen.
PString AnsiClearScreen();
PString AnsiColourSequence(std::uint8_t oldAttr, std::uint8_t newAttr);

}  // namespace torvik
