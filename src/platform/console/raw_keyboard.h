// raw_keyboard.h - the keyboard terminal in raw mode for as long as the
// object lives, and put back exactly as it was found when it goes.
//
// Raw here means what a PC keyboard is: every key reaches the program at once
// (no canonical line editing, so typeahead is never line-edited), unechoed,
// with Ctrl-C, Ctrl-S and CR as plain keys (no ISIG, no IXON, no ICRNL), and
// reads that never block (VMIN 0, VTIME 0; O_NONBLOCK is avoided because it
// would also hit standard output when both share one open terminal). Output
// processing is left alone. The settings are kept as two copies, the
// original and the current one, so that restoring is one call.
#pragma once

#include <termios.h>

namespace torvik {

class RawKeyboard {
 public:
  // Puts the terminal on fd in raw mode; Active() is false when fd is no terminal.
  explicit RawKeyboard(int fd);
  ~RawKeyboard() { Restore(); }
  RawKeyboard(const RawKeyboard&) = delete;
  RawKeyboard& operator=(const RawKeyboard&) = delete;

  bool Active() const { return active_; }
  // Puts the original settings back (once; later calls do nothing).
  void Restore();

 private:
  int fd_;
  bool active_ = false;
  termios original_{};
  termios current_{};
};

}  // namespace torvik
