// poll_waiter.h - the host waiter: sleeps in poll() until something can
// happen.
//
// Before it sleeps it pushes out what the console and the installed FOSSIL
// driver hold buffered, so the caller sees every byte before the door waits.
// It sleeps on the console's keyboard descriptor and the driver's
// descriptors until a key, a byte or a line event (a hang-up, room for
// output), a caught signal (PollOrSignal: also one caught just before the
// sleep), or the earliest deadline that matters: what was asked for since
// the last sleep (WakeBy: a wait's end, the time limit, the status clock's
// next second; WakeWhenSent: a drain), a key the console holds back (a lone
// Esc), and what the driver needs (a carrier to ask, a paused read, room
// that the flush before the sleep has just made for a writer). With
// none of these it sleeps until a key, a line event or a signal. After the
// sleep the driver is told what poll() found, so the status that the hooks
// then ask is already known.
//
// A descriptor that stays readable without giving a key (a keyboard at end
// of file, a half-read sequence) would wake it at once again and again;
// after a few such wake-ups within one tick it sleeps to the next tick on
// the clock alone, so even then it never spins. A wake for which the lines
// took in bytes or a hang-up (a caller answering prompts at once) is
// progress, never such a wake-up.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/clock.h"
#include "platform/console/console.h"
#include "platform/waiter.h"

namespace torvik {

class PollWaiter final : public Waiter {
 public:
  PollWaiter(Clock& clock, Console& console) : clock_(clock), console_(console) {}
  void Idle() override;
  void WakeBy(std::int32_t tick) override;
  void WakeWhenSent() override { whenSent_ = true; }

  // The longest the next sleep may last with the asks made so far, in
  // milliseconds; -1 for no limit but the descriptors and a signal.
  int SleepLimitMs();

 private:
  Clock& clock_;
  Console& console_;
  std::optional<std::int32_t> wakeTick_;  // the earliest WakeBy since the last sleep
  bool whenSent_ = false;
  std::int32_t earlyTick_ = 0;  // the tick of the last early wake-ups
  int earlyWakes_ = 0;          // wake-ups by a descriptor within earlyTick_
};

}  // namespace torvik
