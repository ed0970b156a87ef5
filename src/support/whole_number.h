// whole_number.h - a number given as text on a command line or in an option:
// decimal digits and nothing else, no sign, no blanks, within a bound.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace torvik {

// The value of text when it is one to ten decimal digits and at most highest;
// nothing otherwise (an empty text, any other character, a value too large).
std::optional<std::uint32_t> WholeNumber(std::string_view text, std::uint32_t highest) noexcept;

}  // namespace torvik
