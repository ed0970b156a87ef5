// dialogue_colours.h - the colours of the dialogue and the colour code that
// selects one inside a coded text (the byte 0x01, then the attribute).
#pragma once

#include <cstdint>
#include <string>

#include "support/ascii.h"

namespace torvik {

inline constexpr std::uint8_t kLightGrey = 0x07;
inline constexpr std::uint8_t kLightGreen = 0x0A;
inline constexpr std::uint8_t kLightCyan = 0x0B;
inline constexpr std::uint8_t kLightRed = 0x0C;
inline constexpr std::uint8_t kYellow = 0x0E;
inline constexpr std::uint8_t kWhite = 0x0F;
inline constexpr std::uint8_t kBlinkingWhite = 0x8F;

inline std::string Colour(std::uint8_t attribute) { return std::string{kColourCode, static_cast<char>(attribute)}; }

}  // namespace torvik
