// timer.cpp - deadlines in clock ticks, the midnight rule and seconds left.
#include "door/timer.h"

#include <cmath>
#include <limits>

namespace torvik {
namespace {

std::int32_t Clamp32(long long ticks) {
  constexpr long long kLowest = std::numeric_limits<std::int32_t>::min();
  constexpr long long kHighest = std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(ticks < kLowest ? kLowest : (ticks > kHighest ? kHighest : ticks));
}

// Reads the clock once, moving the deadline back a day when the count has
// passed midnight since the last reading.
std::int32_t ReadTimer(Timer& t, Clock& clock) {
  std::int32_t now = clock.Now();
  if (now < t.LastTick) t.Deadline = Clamp32(static_cast<long long>(t.Deadline) - kMidnightCorrection);
  t.LastTick = now;
  return now;
}

// A timer from now, `ticks` whole ticks on.
void StartTimerTicks(Timer& t, double ticks, Clock& clock) {
  std::int32_t now = clock.Now();
  if (!std::isfinite(ticks)) ticks = ticks > 0 ? std::numeric_limits<std::int32_t>::max() : 0;
  if (ticks > std::numeric_limits<std::int32_t>::max()) ticks = std::numeric_limits<std::int32_t>::max();
  if (ticks < std::numeric_limits<std::int32_t>::min()) ticks = std::numeric_limits<std::int32_t>::min();
  t.LastTick = now;
  t.Deadline = Clamp32(static_cast<long long>(now) + static_cast<long long>(ticks));
}

}  // namespace

void StartTimer(Timer& t, double seconds, Clock& clock) {
  StartTimerTicks(t, std::round(seconds * kTicksPerSecond), clock);  // halves away from zero
}

void StartTimerAtLeast(Timer& t, double seconds, Clock& clock) {
  const double ticks = seconds * kTicksPerSecond;
  if (!(ticks > 0)) {
    StartTimerTicks(t, std::ceil(ticks), clock);  // no time: over at once
    return;
  }
  // The part of the current tick already gone counts against the wait.
  const double now = clock.ExactNow();
  const double passed = std::isfinite(now) ? now - std::floor(now) : 0;
  StartTimerTicks(t, std::ceil(passed + ticks), clock);
}

bool TimerExpired(Timer& t, Clock& clock) {
  std::int32_t now = ReadTimer(t, clock);
  return now >= t.Deadline;
}

double SecondsLeft(Timer& t, Clock& clock) {
  std::int32_t now = ReadTimer(t, clock);
  return static_cast<double>(static_cast<long long>(t.Deadline) - now) / kTicksPerSecond;
}

}  // namespace torvik
