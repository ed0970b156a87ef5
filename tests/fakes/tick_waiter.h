// tick_waiter.h - a waiter that sleeps by moving a manual clock on one tick.
//
// It sleeps one tick whatever was asked, so every tick is seen; what was
// asked since the last sleep (WakeBy) is kept for tests to read.
#pragma once

#include <csignal>
#include <optional>

#include "platform/clock.h"
#include "platform/waiter.h"

namespace torvik {

class TickWaiter final : public Waiter {
 public:
  explicit TickWaiter(ManualClock& clock) : clock_(clock) {}
  void Idle() override {
    askedAtSleep_ = asked_;
    asked_.reset();
    clock_.Advance(1);
    ++idles_;
    if (signal_ != 0 && clock_.Now() >= raiseAt_) {
      std::raise(signal_);
      signal_ = 0;
    }
  }
  void WakeBy(std::int32_t tick) override {
    if (!asked_ || tick < *asked_) asked_ = tick;
  }
  int Idles() const { return idles_; }
  // The soonest tick asked for since the last sleep, and before it.
  std::optional<std::int32_t> Asked() const { return asked_; }
  std::optional<std::int32_t> AskedAtLastSleep() const { return askedAtSleep_; }
  // The signal is raised once the clock has reached the tick: it comes in the
  // middle of whatever wait is sleeping then.
  void RaiseAt(std::int32_t tick, int signal) {
    raiseAt_ = tick;
    signal_ = signal;
  }

 private:
  ManualClock& clock_;
  int idles_ = 0;
  std::int32_t raiseAt_ = 0;
  int signal_ = 0;
  std::optional<std::int32_t> asked_;
  std::optional<std::int32_t> askedAtSleep_;
};

}  // namespace torvik
