// tick_waiter.h - a waiter that sleeps by moving a manual clock on one tick.
#pragma once

#include <csignal>

#include "platform/clock.h"
#include "platform/waiter.h"

namespace torvik {

class TickWaiter final : public Waiter {
 public:
  explicit TickWaiter(ManualClock& clock) : clock_(clock) {}
  void Idle() override {
    clock_.Advance(1);
    ++idles_;
    if (signal_ != 0 && clock_.Now() >= raiseAt_) {
      std::raise(signal_);
      signal_ = 0;
    }
  }
  int Idles() const { return idles_; }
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
};

}  // namespace torvik
