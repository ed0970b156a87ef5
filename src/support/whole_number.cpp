// whole_number.cpp - decimal digits read whole, in 64 bits so ten digits cannot wrap.
#include "support/whole_number.h"

namespace torvik {
namespace {

constexpr std::size_t kMostDigits = 10;  // every 32-bit value, and some past it to refuse

}  // namespace

std::optional<std::uint32_t> WholeNumber(std::string_view text, std::uint32_t highest) noexcept {
  if (text.empty() || text.size() > kMostDigits) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (value > highest) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

}  // namespace torvik
