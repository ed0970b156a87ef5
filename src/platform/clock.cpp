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

std::int32_t MonotonicClock::Now() { return static_cast<std::int32_t>(std::floor(Elapsed() * kTicksPerSecond)); }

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
