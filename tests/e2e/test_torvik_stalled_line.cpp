// torvik on a line that takes none of its output (flow control held for
// good): the run still ends, by a signal from the board or by the caller's
// Enter, and the output left at the end is given up within its bound, so the
// record is handed back.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "test_torvik_process.h"

namespace torvik::e2e {

TEST(TorvikStalledLine, TheRunEndsAndTheRecordIsHandedBack) {
  const struct {
    const char* name;
    int signal;  // 0: the caller answers the prompt instead
    const char* logged;
  } cases[] = {
      {"SIGTERM", SIGTERM, "TRK  Ended by signal SIGTERM.\r\n"},
      {"SIGHUP", SIGHUP, "TRK  Carrier lost.\r\n"},
      {"Enter: the drain gives up", 0, "TRK  Denied verification: Already verified.\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BoardTree board;
    board.WriteConfig();
    const std::string record = UserRecordBytes({.priv = 30});
    board.Write("max/lastuser.bbs", record);
    ModemPty line;
    line.StopOutput();
    TorvikProcess torvik(board.root(), {"-P1", "-B38400"}, {{"TORVIK_COM1", line.SlaveName()}});
    // The refusal's prompt, shown on the console; to the caller it is held in the line.
    ASSERT_TRUE(torvik.WaitFor("Press ENTER to return to system ... ")) << torvik.Output();
    if (c.signal != 0) {
      torvik.Signal(c.signal);
    } else {
      line.Send("\r");
    }
    EXPECT_EQ(torvik.WaitExit(), 1) << torvik.Output();
    const std::string log = board.Read("TORVIK.LOG");
    EXPECT_NE(log.find(c.logged), std::string::npos) << log;
    EXPECT_NE(log.find("TRK  Close "), std::string::npos) << log;
    EXPECT_EQ(board.Read("max/lastuser.bbs"), record);
    EXPECT_EQ(line.Received(), "");
  }
}

}  // namespace torvik::e2e
