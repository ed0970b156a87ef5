// caught_signal.h - a signal caught by the program's own handler, for the
// length of a test's scope: the flag that the waits look for is set, then
// cleared and the default actions put back when the scope ends.
#pragma once

#include <csignal>

#include "platform/signals.h"

namespace torvik {

class CaughtSignal {
 public:
  explicit CaughtSignal(int signal) {
    InstallSignalFlags();
    std::raise(signal);
  }
  ~CaughtSignal() {
    ClearPendingSignal();
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) std::signal(signal, SIG_DFL);
  }
  CaughtSignal(const CaughtSignal&) = delete;
  CaughtSignal& operator=(const CaughtSignal&) = delete;
};

}  // namespace torvik
