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
  // A stretch that its readers take as one instant (the idle hooks of one
  // run, which a colour-heavy screen runs at every colour code): between
  // Hold() and Release() (they nest) Now() returns the tick it read first in
  // the stretch. Forget() drops that reading, so the next Now() reads afresh:
  // a sleep in the stretch ends the instant. The other readings stay live.
  // A clock that moves only when told needs none of it.
  virtual void Hold() {}
  virtual void Release() {}
  virtual void Forget() {}
};

// Holds the clock's reading for a scope (Clock::Hold).
class HeldClockReading {
 public:
  explicit HeldClockReading(Clock& clock) : clock_(clock) { clock_.Hold(); }
  ~HeldClockReading() { clock_.Release(); }
  HeldClockReading(const HeldClockReading&) = delete;
  HeldClockReading& operator=(const HeldClockReading&) = delete;

 private:
  Clock& clock_;
};

// CLOCK_MONOTONIC, counted from the clock's creation.
class MonotonicClock final : public Clock {
 public:
  MonotonicClock();
  std::int32_t Now() override;
  double ExactNow() override { return Elapsed() * kTicksPerSecond; }
  int MillisecondsToNextTick() override;
  int MillisecondsUntil(std::int32_t tick) override;
  void Hold() override { ++holds_; }
  void Release() override;
  void Forget() override { held_ = false; }

 private:
  double Elapsed() const;  // seconds since creation
  std::int32_t ReadTick();
  long long startNanoseconds_;
  // The last tick read and a stretch of the clock (nanoseconds since
  // creation) known to lie within it: a reading inside it needs no floating
  // point.
  std::int32_t lastTick_ = 0;
  long long lastTickFrom_ = 0;
  long long lastTickUntil_ = 0;
  int holds_ = 0;
  bool held_ = false;
  std::int32_t heldTick_ = 0;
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
