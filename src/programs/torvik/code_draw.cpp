// code_draw.cpp - SplitMix64, the unbiased draw and the four-digit form.
#include "programs/torvik/code_draw.h"

#include <limits>

namespace torvik {

std::uint64_t CodeGenerator::Next() noexcept {
  std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

std::uint64_t HighestUnbiasedWord(std::uint32_t bound) noexcept {
  constexpr std::uint64_t kTop = std::numeric_limits<std::uint64_t>::max();
  // 2^64 mod bound, without a 65-bit number: the words of the incomplete round.
  const std::uint64_t leftOver = (kTop % bound + 1) % bound;
  return kTop - leftOver;
}

PString CodeText(std::uint32_t value) noexcept { return PadLeft(LongToStr(value), kCodeDigits, '0'); }

PString DrawCode(std::uint64_t seed) noexcept {
  CodeGenerator generator(seed);
  return CodeText(UniformBelow(kCodeValues, [&generator] { return generator.Next(); }));
}

}  // namespace torvik
