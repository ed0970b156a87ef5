// A signal stops the output of a stoppable console at the next byte.
#include <gtest/gtest.h>

#include <csignal>

#include "platform/console/screen_model.h"
#include "platform/signals.h"
#include "programs/screens/stoppable_console.h"

namespace torvik {
namespace {

TEST(StoppableConsole, ForwardsUntilASignalThenThrows) {
  InstallSignalFlags();
  ClearPendingSignal();
  ScreenModel screen;
  StoppableConsole console(screen);
  console.SetAttribute(0x1E);
  console.PutText("ab");
  EXPECT_EQ(screen.RowText(1).substr(0, 3), "ab ");
  EXPECT_EQ(screen.At(1, 1).attribute, 0x1E);

  // Without the flags installed above, SIGTERM would end the test program. raise returns only
  // after the handler has run, so the very next Put meets the signal.
  std::raise(SIGTERM);
  try {
    console.Put('c');
    ADD_FAILURE() << "no stop";
  } catch (const OutputStopped& stopped) {
    EXPECT_EQ(stopped.signal, SIGTERM);
  }
  // The stop comes before the byte is passed on: the c never reached the row, and the same console
  // writes it there once the signal is cleared.
  EXPECT_EQ(screen.RowText(1).substr(0, 3), "ab ");
  ClearPendingSignal();
  console.Put('c');
  EXPECT_EQ(screen.RowText(1).substr(0, 3), "abc");
}

}  // namespace
}  // namespace torvik
