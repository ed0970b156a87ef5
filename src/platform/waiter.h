// waiter.h - how a wait sleeps between two polls.
//
// Every loop that waits for a key, a byte or the time (ReadKey, Wait, the
// modem reader, the drain) calls Idle() between its polls. Before it does,
// whatever runs at that wake says when it next needs to run: a wait its own
// end, a hook the time limit or the status clock's next second (WakeBy), a
// drain that the line's output has gone (WakeWhenSent). Those asks hold for
// the one sleep that follows, and what runs after it asks again.
//
// The host waiter flushes the console's and the lines' output and sleeps in
// poll() until a key, a byte or a line event, a caught signal, or the
// earliest deadline asked for; it may wake sooner, never later. The test
// waiter ignores the asks and moves a manual clock on by one tick a sleep, so
// waits take no wall-clock time and every tick is seen.
#pragma once

#include <cstdint>

namespace torvik {

class Waiter {
 public:
  virtual ~Waiter() = default;
  virtual void Idle() = 0;
  // The next Idle() returns by the time the clock reaches tick.
  virtual void WakeBy(std::int32_t tick) { (void)tick; }
  // The next Idle() returns soon after the lines' output has all left.
  virtual void WakeWhenSent() {}
};

}  // namespace torvik
