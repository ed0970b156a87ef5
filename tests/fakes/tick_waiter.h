// tick_waiter.h - a waiter that sleeps by moving a manual clock on one tick.
#pragma once

#include "platform/clock.h"
#include "platform/waiter.h"

namespace torvik {

class TickWaiter final : public Waiter {
 public:
  explicit TickWaiter(ManualClock& clock) : clock_(clock) {}
  void Idle() override {
    clock_.Advance(1);
    ++idles_;
  }
  int Idles() const { return idles_; }

 private:
  ManualClock& clock_;
  int idles_ = 0;
};

}  // namespace torvik
