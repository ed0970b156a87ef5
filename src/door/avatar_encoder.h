// avatar_encoder.h - the AVATAR colour codes that turn one text attribute into
// another at the caller's terminal.
//
// Pure. AVATAR sets an attribute with ^V ^A attr, which carries no blink, and
// turns blink on with ^V ^B; setting an attribute turns blink off, so a change
// that keeps blink sends both.
#pragma once

#include <cstdint>

#include "support/pstring.h"

namespace torvik {

inline constexpr char kAvatarLeadIn = 0x16;        // ^V
inline constexpr char kAvatarSetAttribute = 0x01;  // ^V ^A attr
inline constexpr char kAvatarBlinkOn = 0x02;       // ^V ^B
inline constexpr char kAvatarClearScreen = 0x0C;   // ^L

PString AvatarColourSequence(std::uint8_t oldAttr, std::uint8_t newAttr);

}  // namespace torvik
