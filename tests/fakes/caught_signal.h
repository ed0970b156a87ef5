// caught_signal.h - a signal caught by the program's own handler, for the
// length of a test's scope: the flag that the waits look for is set, then
// cleared and the default actions put back when the scope ends.
#pragma once

#include <csignal>

#include "platform/signals.h"

namespace torvik {

// The program's handler installed for a test's scope, for signals the test
// raises itself; the flag cleared and the default actions put back after.
class SignalFlags {
 public:
  SignalFlags() { InstallSignalFlags(); }
  ~SignalFlags() {
    ClearPendingSignal();
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) std::signal(signal, SIG_DFL);
  }
  SignalFlags(const SignalFlags&) = delete;
  SignalFlags& operator=(const SignalFlags&) = delete;
};

class CaughtSignal : SignalFlags {
 public:
  explicit CaughtSignal(int signal) { std::raise(signal); }
};

}  // namespace torvik
