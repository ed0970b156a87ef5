// avatar_encoder.h - the AVATAR colour codes that turn one text attribute into
// another at the caller's terminal.
//
// Pure. AVATAR sets an attribute with ^V ^A attr, which carries no blink, and
// turns blink on with ^V ^B; setting an attribute turns blink off, so a change
// that keeps blink sends both.
#pragma once

#include <cstdint>

#include "support/ascii.h"
#include "support/pstring.h"

namespace torvik {

inline constexpr char kAvatarLeadIn = 0x16;            // ^V
inline constexpr char kAvatarSetAttribute = 0x01;      // ^V ^A attr
inline constexpr char kAvatarBlinkOn = 0x02;           // ^V ^B
inline constexpr char kAvatarGoto = 0x08;              // ^V ^H row column: a cursor move, never sent here
inline constexpr char kAvatarClearScreen = kFormFeed;  // ^L

PString AvatarColourSequence(std::uint8_t oldAttr, std::uint8_t newAttr);

}  // namespace torvik
