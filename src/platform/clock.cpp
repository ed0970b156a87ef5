// clock.cpp - the monotonic host clock in ticks of 1/18.2064699 s, and the time to the next tick.
#include "platform/clock.h"

#include <cmath>
#include <ctime>
#include <limits>

namespace torvik {
namespace {

long long MonotonicNanoseconds() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

}  // namespace

MonotonicClock::MonotonicClock() : startNanoseconds_(MonotonicNanoseconds()) {}

double MonotonicClock::Elapsed() const { return static_cast<double>(MonotonicNanoseconds() - startNanoseconds_) / 1e9; }

std::int32_t MonotonicClock::ReadTick() {
  const long long elapsed = MonotonicNanoseconds() - startNanoseconds_;
  if (elapsed >= lastTickFrom_ && elapsed < lastTickUntil_) return lastTick_;
  const double ticks = static_cast<double>(elapsed) / 1e9 * kTicksPerSecond;
  const double tick = std::floor(ticks);
  if (!(tick >= 0 && tick < std::numeric_limits<std::int32_t>::max())) return static_cast<std::int32_t>(tick);
  // The stretch ends a microsecond short of the next tick's start, far more
  // than the rounding of the sum above, so any reading in it floors to the
  // same tick; the last microsecond of a tick takes the sum.
  constexpr double kMargin = 1000;  // nanoseconds
  lastTick_ = static_cast<std::int32_t>(tick);
  lastTickFrom_ = elapsed;
  lastTickUntil_ = static_cast<long long>(std::floor((tick + 1) / kTicksPerSecond * 1e9 - kMargin));
  return lastTick_;
}

std::int32_t MonotonicClock::Now() {
  if (holds_ == 0) return ReadTick();
  if (!held_) {
    heldTick_ = ReadTick();
    held_ = true;
  }
  return heldTick_;
}

void MonotonicClock::Release() {
  if (holds_ > 0 && --holds_ == 0) held_ = false;
}

int Clock::MillisecondsUntil(std::int32_t tick) {
  const std::int32_t now = Now();
  if (tick <= now) return 0;
  // The first tick takes what is left of this one, every further one a whole tick.
  constexpr double kMillisecondsPerTick = 1000.0 / kTicksPerSecond;
  const double ms = MillisecondsToNextTick() + std::ceil((static_cast<double>(tick) - now - 1) * kMillisecondsPerTick);
  return ms < std::numeric_limits<int>::max() ? static_cast<int>(ms) : std::numeric_limits<int>::max();
}

int MonotonicClock::MillisecondsUntil(std::int32_t tick) {
  const double left = (static_cast<double>(tick) / kTicksPerSecond - Elapsed()) * 1000.0;
  if (left <= 0) return 0;
  const double ms = std::ceil(left);
  return ms < std::numeric_limits<int>::max() ? static_cast<int>(ms) : std::numeric_limits<int>::max();
}

int MonotonicClock::MillisecondsToNextTick() {
  double ticks = Elapsed() * kTicksPerSecond;
  double next = std::floor(ticks) + 1.0;
  int ms = static_cast<int>(std::ceil((next - ticks) / kTicksPerSecond * 1000.0));
  return ms < 1 ? 1 : ms;
}

}  // namespace torvik
