// signals.cpp - the handler that records SIGINT, SIGTERM or SIGHUP, and the flag read back.
#include "platform/signals.h"

#include <signal.h>

#include <cerrno>
#include <ctime>

namespace torvik {
namespace {

volatile sig_atomic_t pendingSignal = 0;

extern "C" void RecordSignal(int signalNumber) {
  // The first signal is the one reported; a second one (a sysop pressing
  // Ctrl-C twice) does not hide why the run is ending.
  if (pendingSignal == 0) pendingSignal = signalNumber;
}

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

}  // namespace

void InstallSignalFlags() {
  struct sigaction action {};
  action.sa_handler = RecordSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  for (int signalNumber : kEndingSignals) sigaction(signalNumber, &action, nullptr);
}

int PendingSignal() { return pendingSignal; }

void ClearPendingSignal() { pendingSignal = 0; }

int PollOrSignal(pollfd* fds, nfds_t count, int timeoutMs) {
  // Held back until ppoll() sleeps: a signal that came after the caller last
  // looked would otherwise set the flag and leave the sleep to its timeout.
  sigset_t ending;
  sigemptyset(&ending);
  for (int signalNumber : kEndingSignals) sigaddset(&ending, signalNumber);
  sigset_t previous;
  sigprocmask(SIG_BLOCK, &ending, &previous);
  int ready = -1;
  int error = EINTR;
  if (pendingSignal == 0) {
    timespec timeout{timeoutMs / 1000, static_cast<long>(timeoutMs % 1000) * 1000000L};
    ready = ppoll(fds, count, timeoutMs < 0 ? nullptr : &timeout, &previous);
    error = errno;
  }
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  errno = error;
  return ready;
}

}  // namespace torvik
