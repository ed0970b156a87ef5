// stoppable_console.cpp - the signal check before every byte shown.
#include "programs/screens/stoppable_console.h"

#include "platform/signals.h"

namespace torvik {

void StoppableConsole::Put(std::uint8_t byte) {
  if (int signal = PendingSignal(); signal != 0) throw OutputStopped{signal};
  inner_.Put(byte);
}

void StoppableConsole::PutGlyph(std::uint8_t byte) {
  if (int signal = PendingSignal(); signal != 0) throw OutputStopped{signal};
  inner_.PutGlyph(byte);
}

}  // namespace torvik
