// signals.h - SIGINT, SIGTERM and SIGHUP as a flag that the program polls.
//
// The handler only records the signal; the program notices it (the waits look
// at PendingSignal() whenever poll() returns) and unwinds, so every RAII owner
// restores what it changed: the terminal's modes, the serial line, the files.
// SA_RESTART is off, so a signal wakes a poll() that sleeps; PollOrSignal
// closes the gap between a wait's last look at the flag and its sleep, so a
// sleep without a deadline still ends at the signal.
#pragma once

#include <poll.h>

namespace torvik {

// Installs the flag-setting handler for SIGINT, SIGTERM and SIGHUP.
void InstallSignalFlags();
// The number of the first signal caught since the last clear, or 0.
int PendingSignal();
// Forgets a caught signal (for a program that has dealt with it, and tests).
void ClearPendingSignal();
// poll() that a caught signal always ends: one caught before the sleep
// begins returns at once, one caught during it cuts it short (both -1 with
// EINTR). timeoutMs < 0 sleeps until a descriptor or a signal.
int PollOrSignal(pollfd* fds, nfds_t count, int timeoutMs);

}  // namespace torvik
