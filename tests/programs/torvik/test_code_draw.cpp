// The verification number's draw: four digits, 0000 to 9998, no modulo bias,
// and seeds that differ between runs started in the same second.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "platform/entropy.h"
#include "programs/torvik/code_draw.h"

namespace torvik {
namespace {

TEST(CodeDraw, FourDigitsWithLeadingZeros) {
  const struct {
    std::uint32_t value;
    const char* text;
  } cases[] = {{0, "0000"}, {7, "0007"}, {980, "0980"}, {1000, "1000"}, {9998, "9998"}};
  for (const auto& c : cases) EXPECT_EQ(CodeText(c.value), c.text) << c.value;
}

TEST(CodeDraw, WordsOfTheIncompleteLastRoundAreDrawnAgain) {
  constexpr std::uint64_t kTop = std::numeric_limits<std::uint64_t>::max();
  // 2^64 = 1,844,858,893,260,281 * 9999 + 1897: the top 1897 words are the incomplete round.
  EXPECT_EQ(HighestUnbiasedWord(kCodeValues), kTop - 1897);
  EXPECT_EQ(HighestUnbiasedWord(8), kTop);  // a power of two: every word serves

  const struct {
    std::vector<std::uint64_t> words;
    std::uint32_t bound;
    std::uint32_t drawn;
    std::size_t used;
  } cases[] = {
      {{kTop, kTop - 1896, 12345}, kCodeValues, 2346, 3},  // both from the last round: drawn again
      {{kTop - 1897}, kCodeValues, 9998, 1},               // the highest kept word closes a full round
      {{kTop}, 8, 7, 1},
  };
  for (const auto& c : cases) {
    std::size_t next = 0;
    EXPECT_EQ(UniformBelow(c.bound, [&] { return c.words[next++]; }), c.drawn);
    EXPECT_EQ(next, c.used);
  }
}

TEST(CodeDraw, EveryValueFrom0To9998ComesEquallyOften) {
  CodeGenerator generator(20260101);
  std::vector<int> seen(kCodeValues + 1, 0);
  constexpr int kDraws = 1000000;  // about 100 of each
  for (int i = 0; i < kDraws; ++i) ++seen[UniformBelow(kCodeValues, [&] { return generator.Next(); })];
  EXPECT_EQ(seen[kCodeValues], 0);  // 9999 never
  double chiSquare = 0;
  const double expected = static_cast<double>(kDraws) / kCodeValues;
  for (std::uint32_t v = 0; v < kCodeValues; ++v) {
    EXPECT_GT(seen[v], 0) << v;
    chiSquare += (seen[v] - expected) * (seen[v] - expected) / expected;
  }
  // 9998 degrees of freedom: mean 9998, standard deviation about 141.
  EXPECT_LT(chiSquare, 9998 + 10 * 141);
}

TEST(CodeDraw, ASeedAlwaysGivesTheSameCode) {
  // The codes of these seeds, drawn twice, in turn: a draw keeps nothing
  // from the one before.
  const struct {
    std::uint64_t seed;
    const char* code;
  } cases[] = {
      {0, "3400"}, {5, "0980"}, {6, "8834"}, {42, "7093"}, {std::numeric_limits<std::uint64_t>::max(), "5435"}};
  for (int round = 0; round < 2; ++round) {
    for (const auto& c : cases) EXPECT_EQ(DrawCode(c.seed), c.code) << c.seed << ", round " << round;
  }
}

// Counts the neighbours among seeds of one kind whose codes coincide.
template <class Seed>
int EqualNeighbours(int pairs, Seed seed) {
  int equal = 0;
  for (int i = 0; i < pairs; ++i) equal += DrawCode(seed(2 * i)) == DrawCode(seed(2 * i + 1)) ? 1 : 0;
  return equal;
}

TEST(CodeDraw, SeedsOfOneSecondGiveCodesThatCoincideOnlyByChance) {
  // 2000 pairs: chance gives 0.2 coincidences; more than 5 happens once in
  // about ten million runs.
  constexpr int kPairs = 2000;
  constexpr std::int64_t kSecond = 1767225600LL * 1000000000LL;
  EXPECT_LE(EqualNeighbours(kPairs, [](int) { return RunSeed(); }), 5);
  EXPECT_LE(EqualNeighbours(kPairs, [&](int i) { return ClockSeed(kSecond + i, 4242); }), 5);  // nanoseconds apart
  EXPECT_LE(EqualNeighbours(kPairs, [&](int i) { return ClockSeed(kSecond, 4242 + i); }), 5);  // two nodes at once
}

}  // namespace
}  // namespace torvik
