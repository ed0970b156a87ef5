// code_draw.h - the verification number: four digits from 0000 to 9998.
//
// A CodeGenerator is a SplitMix64 sequence started from a seed (the verifier
// takes a fresh one from the platform for every run). UniformBelow turns its
// 64-bit words into a number below a bound without modulo bias: the words of
// the last, incomplete round of the bound are drawn again. Pure: no clock, no
// I/O, so a seed always gives the same code.
#pragma once

#include <cstdint>

#include "support/pstring.h"

namespace torvik {

inline constexpr std::uint32_t kCodeValues = 9999;  // 0000 to 9998: 9999 is never drawn
inline constexpr unsigned kCodeDigits = 4;

class CodeGenerator {
 public:
  explicit CodeGenerator(std::uint64_t seed) noexcept : state_(seed) {}
  std::uint64_t Next() noexcept;  // the next uniform 64-bit word

 private:
  std::uint64_t state_;
};

// The highest word that is kept: up to it, every value below bound comes
// from the same number of words; a word above it is drawn again.
std::uint64_t HighestUnbiasedWord(std::uint32_t bound) noexcept;

// A uniform number from 0 to bound - 1 (bound at least 1), from the words of nextWord.
template <class NextWord>
std::uint32_t UniformBelow(std::uint32_t bound, NextWord&& nextWord) {
  const std::uint64_t highest = HighestUnbiasedWord(bound);
  for (;;) {
    const std::uint64_t word = nextWord();
    if (word <= highest) return static_cast<std::uint32_t>(word % bound);
  }
}

// The value in four digits, leading zeros kept.
PString CodeText(std::uint32_t value) noexcept;

// The verification number that a run seeded with seed draws.
PString DrawCode(std::uint64_t seed) noexcept;

}  // namespace torvik
