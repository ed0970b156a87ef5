// waiter.h - how a wait sleeps between two polls.
//
// Every loop that waits for a key, a byte or the time (ReadKey, Wait, the
// modem reader) calls Idle() between its polls. The host waiter flushes the
// serial lines' output and sleeps in poll() on the keyboard and the lines until
// one has input or the next clock tick is due; the test waiter just moves a
// manual clock on by one tick, so waits take no wall-clock time.
#pragma once

namespace torvik {

class Waiter {
 public:
  virtual ~Waiter() = default;
  virtual void Idle() = 0;
};

}  // namespace torvik
