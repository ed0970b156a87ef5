// terminal_size.h - the size of the sysop's terminal, and SIGWINCH as a flag
// that says it has changed.
//
// The handler only records the signal; the console looks at the flag when it
// next writes out or polls the keyboard, and asks the terminal its size then.
// SA_RESTART is on: a resize must not fail a read or a write in progress (a
// poll() it wakes returns as from any signal, and the waits sleep again).
#pragma once

#include <signal.h>

#include <optional>

namespace torvik {

struct TerminalSize {
  int columns = 0;
  int rows = 0;
};

// The size that the terminal on fd reports (TIOCGWINSZ); nothing when fd is no
// terminal or the terminal does not know (0 rows or columns, as a serial one).
std::optional<TerminalSize> TerminalSizeOf(int fd);

// SIGWINCH recorded for the object's life; the disposition it found is put
// back at the end. One at a time: the flag is the process's.
class ResizeWatch {
 public:
  ResizeWatch();
  ~ResizeWatch();
  ResizeWatch(const ResizeWatch&) = delete;
  ResizeWatch& operator=(const ResizeWatch&) = delete;

  // True once for every run of resizes since the last call.
  bool TakeResized();

 private:
  bool installed_ = false;
  struct sigaction saved_ {};
};

}  // namespace torvik
