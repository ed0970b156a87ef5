// signals.h - SIGINT, SIGTERM and SIGHUP as a flag that the program polls.
//
// The handler only records the signal; the program notices it (the waits look
// at PendingSignal() whenever poll() returns) and unwinds, so every RAII owner
// restores what it changed: the terminal's modes, the serial line, the files.
// SA_RESTART is off, so a signal wakes a poll() that sleeps.
#pragma once

namespace torvik {

// Installs the flag-setting handler for SIGINT, SIGTERM and SIGHUP.
void InstallSignalFlags();
// The number of the first signal caught since the last clear, or 0.
int PendingSignal();
// Forgets a caught signal (for a program that has dealt with it, and tests).
void ClearPendingSignal();

}  // namespace torvik
