// clock.h - the tick clock that timers count in.
//
// A tick is 1/18.2064699 s, the PC timer's rate. Now() is a signed 32-bit tick
// count; the host clock is monotonic (it never goes back, so the midnight rule
// of the timers never fires on it), the manual clock is moved by tests.
#pragma once

#include <cstdint>

namespace torvik {

inline constexpr double kTicksPerSecond = 18.2064699;

class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::int32_t Now() = 0;
  // The tick count with how far into the current tick now is: Now() and a
  // fraction. A clock that moves in whole ticks has none.
  virtual double ExactNow() { return Now(); }
  // Milliseconds from now until the tick count next changes (at least 1).
  virtual int MillisecondsToNextTick() = 0;
  // Milliseconds from now until the tick count reaches tick: 0 once it has,
  // never short of it (a sleep of this long wakes on the tick or after it).
  virtual int MillisecondsUntil(std::int32_t tick);
};

// CLOCK_MONOTONIC, counted from the clock's creation.
class MonotonicClock final : public Clock {
 public:
  MonotonicClock();
  std::int32_t Now() override;
  double ExactNow() override { return Elapsed() * kTicksPerSecond; }
  int MillisecondsToNextTick() override;
  int MillisecondsUntil(std::int32_t tick) override;

 private:
  double Elapsed() const;  // seconds since creation
  long long startNanoseconds_;
};

// A clock that moves only when told: what unit tests run on.
class ManualClock final : public Clock {
 public:
  explicit ManualClock(std::int32_t start = 0) : now_(start) {}
  std::int32_t Now() override { return now_; }
  int MillisecondsToNextTick() override { return 55; }
  void Advance(std::int32_t ticks) { now_ += ticks; }
  void Set(std::int32_t ticks) { now_ = ticks; }

 private:
  std::int32_t now_;
};

}  // namespace torvik
