// signals.cpp - the handler that records SIGINT, SIGTERM or SIGHUP, and the flag read back.
#include "platform/signals.h"

#include <signal.h>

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

}  // namespace torvik
