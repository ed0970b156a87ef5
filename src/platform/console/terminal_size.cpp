// terminal_size.cpp - the terminal's size from TIOCGWINSZ, and the SIGWINCH flag.
#include "platform/console/terminal_size.h"

#include <sys/ioctl.h>

namespace torvik {
namespace {

volatile sig_atomic_t resized = 0;

extern "C" void RecordResize(int) { resized = 1; }

}  // namespace

std::optional<TerminalSize> TerminalSizeOf(int fd) {
  winsize size{};
  if (ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) return std::nullopt;
  return TerminalSize{size.ws_col, size.ws_row};
}

ResizeWatch::ResizeWatch() {
  struct sigaction action {};
  action.sa_handler = RecordResize;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  resized = 0;
  installed_ = sigaction(SIGWINCH, &action, &saved_) == 0;
}

ResizeWatch::~ResizeWatch() {
  if (installed_) sigaction(SIGWINCH, &saved_, nullptr);
}

bool ResizeWatch::TakeResized() {
  if (resized == 0) return false;
  // Cleared before the size is asked, so a resize that comes meanwhile is seen next time.
  resized = 0;
  return true;
}

}  // namespace torvik
