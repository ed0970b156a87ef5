// poll_waiter.h - the host waiter: sleeps in poll() until a key, a byte from
// the line or the next clock tick.
//
// Before it sleeps it pushes out what the console and the installed FOSSIL
// driver hold buffered, so the caller sees every byte before the door waits.
// It watches the console's keyboard descriptor and the driver's descriptors,
// and never sleeps past the next tick, so the idle hooks that run after it
// still run at least once a tick. A signal cuts the sleep short (EINTR); the
// hooks of the next poll act on it.
//
// A descriptor that stays readable without giving a key (a keyboard at end of
// file, a half-read sequence) would wake it at once again and again; after a
// few such wake-ups within one tick it sleeps to the next tick on the clock
// alone, so even then it never spins.
#pragma once

#include <cstdint>

#include "platform/clock.h"
#include "platform/console/console.h"
#include "platform/waiter.h"

namespace torvik {

class PollWaiter final : public Waiter {
 public:
  PollWaiter(Clock& clock, Console& console) : clock_(clock), console_(console) {}
  void Idle() override;

 private:
  Clock& clock_;
  Console& console_;
  std::int32_t wakeTick_ = 0;  // the tick of the last early wake-ups
  int earlyWakes_ = 0;         // wake-ups by a descriptor within wakeTick_
};

}  // namespace torvik
