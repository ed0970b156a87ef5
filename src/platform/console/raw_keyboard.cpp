// raw_keyboard.cpp - raw mode on the keyboard terminal, its settings restored exactly.
#include "platform/console/raw_keyboard.h"

#include <unistd.h>

#include <cerrno>

namespace torvik {

RawKeyboard::RawKeyboard(int fd) : fd_(fd) {
  if (!isatty(fd_) || tcgetattr(fd_, &original_) != 0) return;
  current_ = original_;
  current_.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  current_.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | ISTRIP);
  current_.c_cc[VMIN] = 0;
  current_.c_cc[VTIME] = 0;
  // TCSANOW, not TCSAFLUSH: keys typed before the start are kept, not thrown away.
  active_ = tcsetattr(fd_, TCSANOW, &current_) == 0;
}

void RawKeyboard::Restore() {
  if (!active_) return;
  active_ = false;
  // TCSADRAIN: what was written in raw mode goes out under the settings it was written for.
  // A signal may interrupt the drain; the settings must come back all the same.
  while (tcsetattr(fd_, TCSADRAIN, &original_) != 0 && errno == EINTR) {
  }
}

}  // namespace torvik
