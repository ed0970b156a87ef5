// Timers and Wait: deadlines to the nearest tick, expiry, midnight, and hooks while waiting.
#include <gtest/gtest.h>

#include <optional>

#include "door/console_channel.h"
#include "door/timer.h"
#include "door_fixture.h"

namespace torvik {
namespace {

using WaitTest = DoorTest;

// Rounded up to whole ticks (0.5 s is 9.10 ticks, 1 s 18.21, 2 s 36.41): a
// wait is never shorter than asked, where a deadline takes the nearest tick.
TEST_F(WaitTest, WaitRunsTheHooksOnEveryTickUntilTheTimeHasPassed) {
  const struct {
    double seconds;
    std::int32_t ticks;
  } cases[] = {{0.0, 0}, {0.5, 10}, {1.0, 19}, {2.0, 37}, {3.0, 55}, {-3.0, 0}};
  for (const auto& c : cases) {
    ConsoleChannel channel(services);
    CountingHook hook;
    channel.AddIdleHook(hook.hook());
    std::int32_t start = clock.Now();
    channel.Wait(c.seconds);
    EXPECT_EQ(clock.Now() - start, c.ticks) << c.seconds;
    EXPECT_EQ(hook.runs, c.ticks + 1) << c.seconds;  // at least once, then once a tick
  }
}

// The host waiter sleeps until the soonest deadline asked for: a Wait asks
// for its own end at every sleep, so a door in a pause wakes when it ends.
TEST_F(WaitTest, WaitAsksToBeWokenAtItsEnd) {
  ConsoleChannel channel(services);
  const std::int32_t start = clock.Now();
  channel.Wait(1.0);
  EXPECT_EQ(waiter.AskedAtLastSleep(), std::optional<std::int32_t>(start + 19));
}

// A clock standing part-way into tick 100.
class MidTickClock : public Clock {
 public:
  std::int32_t Now() override { return 100; }
  double ExactNow() override { return exact; }
  int MillisecondsToNextTick() override { return 1; }
  double exact = 100;
};

// A wait counts from the exact now: started late in a tick, it ends on the
// tick after, so it still lasts its time (1 s is 18.21 ticks, 0.5 s 9.10).
TEST(TimerTest, AWaitStartedLateInATickStillLastsItsTime) {
  const struct {
    double exact;
    double seconds;
    std::int32_t deadline;
  } cases[] = {
      {100.0, 1.0, 119}, {100.5, 1.0, 119}, {100.79, 1.0, 119}, {100.8, 1.0, 120},
      {100.8, 0.5, 110}, {100.9, 0.5, 111}, {100.9, 0.0, 100},  {100.9, -1.0, 82},
  };
  for (const auto& c : cases) {
    MidTickClock clock;
    clock.exact = c.exact;
    Timer t;
    StartTimerAtLeast(t, c.seconds, clock);
    EXPECT_EQ(t.Deadline, c.deadline) << c.exact << " " << c.seconds;
    EXPECT_EQ(t.LastTick, 100);
  }
}

TEST(TimerTest, DeadlineIsTakenToTheNearestTick) {
  ManualClock clock(500);
  Timer t;
  StartTimer(t, 60, clock);
  EXPECT_EQ(t.LastTick, 500);
  EXPECT_EQ(t.Deadline, 500 + 1092);
  EXPECT_NEAR(SecondsLeft(t, clock), 1092 / 18.2064699, 1e-9);
  EXPECT_NEAR(SecondsLeft(t, clock), 59.98, 0.005);

  StartTimer(t, 0.5, clock);  // 9.10 ticks
  EXPECT_EQ(t.Deadline, 509);
  StartTimer(t, 0.53, clock);  // 9.65 ticks
  EXPECT_EQ(t.Deadline, 510);
  // The caller's largest remaining time, 65,535 minutes, fits.
  StartTimer(t, 65535.0 * 60, clock);
  EXPECT_EQ(t.Deadline, 500 + 71589660);
}

TEST(TimerTest, ExpiresWhenTheTickCountReachesTheDeadline) {
  ManualClock clock(100);
  Timer t;
  StartTimer(t, 1.0, clock);
  clock.Advance(17);
  EXPECT_FALSE(TimerExpired(t, clock));
  EXPECT_GT(SecondsLeft(t, clock), 0.0);
  clock.Advance(1);
  EXPECT_TRUE(TimerExpired(t, clock));
  EXPECT_DOUBLE_EQ(SecondsLeft(t, clock), 0.0);
  clock.Advance(18);
  EXPECT_NEAR(SecondsLeft(t, clock), -18 / 18.2064699, 1e-9);
  EXPECT_EQ(t.LastTick, 136);

  StartTimer(t, 0, clock);
  EXPECT_TRUE(TimerExpired(t, clock));
}

TEST(TimerTest, TimerReadAfterMidnightExpiresOneTickLate) {
  // 23:59:59 on the PC tick counter, which starts again at 0 at midnight.
  const std::int32_t start = kTicksPerDay - 18;
  ManualClock clock(start);
  Timer t;
  StartTimer(t, 10, clock);  // 182 ticks
  clock.Set(100);            // after midnight: 118 ticks since the start
  EXPECT_FALSE(TimerExpired(t, clock));
  EXPECT_EQ(t.Deadline, start + 182 - kMidnightCorrection);
  clock.Set(164);  // 182 ticks since the start
  EXPECT_FALSE(TimerExpired(t, clock));
  clock.Set(165);  // 10 seconds and one tick
  EXPECT_TRUE(TimerExpired(t, clock));
  // The day turns only once: later readings on the new day leave the deadline.
  EXPECT_EQ(t.Deadline, 165);
}

TEST(TimerTest, DeadlineNearTheEndOfTheCountDoesNotOverflow) {
  ManualClock clock(std::numeric_limits<std::int32_t>::max() - 10);
  Timer t;
  StartTimer(t, 3600, clock);
  EXPECT_EQ(t.Deadline, std::numeric_limits<std::int32_t>::max());
  EXPECT_FALSE(TimerExpired(t, clock));
}

}  // namespace
}  // namespace torvik
