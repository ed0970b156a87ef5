// The host clock: its ticks against the exact time across tick changes, and
// the instant it holds for the hooks' run.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/clock.h"

namespace torvik {
namespace {

// Reads the clock until its tick count reaches `tick`; the tick count turns
// every 55 ms, so a few seconds is bound enough.
bool ReadUntil(Clock& clock, std::int32_t tick) {
  for (int reads = 0; reads < 100000000; ++reads) {
    if (std::floor(clock.ExactNow()) >= tick) return true;
  }
  return false;
}

TEST(MonotonicClockTest, TheTickIsTheWholePartOfTheExactTimeAcrossItsChanges) {
  MonotonicClock clock;
  const std::int32_t start = clock.Now();
  int changes = 0;
  std::int32_t last = start;
  while (changes < 3) {
    const double before = clock.ExactNow();
    const std::int32_t now = clock.Now();
    const double after = clock.ExactNow();
    ASSERT_LE(std::floor(before), now);
    ASSERT_LE(now, std::floor(after));
    if (now != last) ++changes;
    last = now;
  }
  EXPECT_EQ(last, start + 3);
}

TEST(MonotonicClockTest, AHeldReadingStandsUntilReleasedOrForgotten) {
  MonotonicClock clock;
  const std::int32_t start = clock.Now();
  std::int32_t fresh = start;
  {
    const HeldClockReading outer(clock);
    const std::int32_t held = clock.Now();
    ASSERT_TRUE(ReadUntil(clock, held + 1));
    EXPECT_EQ(clock.Now(), held);
    {
      const HeldClockReading inner(clock);  // nested: the same instant
      EXPECT_EQ(clock.Now(), held);
    }
    EXPECT_EQ(clock.Now(), held);  // the outer hold still stands
    clock.Forget();
    fresh = clock.Now();
    EXPECT_GE(fresh, held + 1);
    ASSERT_TRUE(ReadUntil(clock, fresh + 1));
    EXPECT_EQ(clock.Now(), fresh);  // read afresh once, then held again
  }
  EXPECT_GE(clock.Now(), start + 2);  // live again
  const HeldClockReading next(clock);
  EXPECT_GT(clock.Now(), fresh);  // a new hold reads afresh
}

}  // namespace
}  // namespace torvik
