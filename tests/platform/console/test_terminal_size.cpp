// The terminal's size as a pty reports it, and SIGWINCH as a flag taken once
// per run of resizes, with the disposition found put back.
#include "platform/console/terminal_size.h"

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace torvik {
namespace {

TEST(TerminalSize, WhatThePtySaysAndNothingWhereThereIsNoSize) {
  int master = -1;
  int slave = -1;
  winsize size{};
  size.ws_col = 132;
  size.ws_row = 50;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &size), 0);
  const std::optional<TerminalSize> got = TerminalSizeOf(slave);
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->columns, 132);
  EXPECT_EQ(got->rows, 50);
  // A terminal that does not know its size (a serial console) says 0x0.
  size = winsize{};
  ASSERT_EQ(ioctl(master, TIOCSWINSZ, &size), 0);
  EXPECT_FALSE(TerminalSizeOf(slave).has_value());
  close(master);
  close(slave);

  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  EXPECT_FALSE(TerminalSizeOf(pipeEnds[1]).has_value());
  close(pipeEnds[0]);
  close(pipeEnds[1]);
}

TEST(ResizeWatch, ASignalIsTakenOnceAndTheOldHandlerComesBack) {
  struct sigaction before {};
  sigaction(SIGWINCH, nullptr, &before);
  {
    ResizeWatch watch;
    EXPECT_FALSE(watch.TakeResized());
    raise(SIGWINCH);
    raise(SIGWINCH);
    EXPECT_TRUE(watch.TakeResized());
    EXPECT_FALSE(watch.TakeResized());
    raise(SIGWINCH);
    EXPECT_TRUE(watch.TakeResized());
  }
  struct sigaction after {};
  sigaction(SIGWINCH, nullptr, &after);
  EXPECT_EQ(after.sa_handler, before.sa_handler);
}

}  // namespace
}  // namespace torvik
