// torvik on a line that takes none of its output (flow control held for
// good, a network server that has stopped reading): the run still ends, by a
// signal from the board or by the caller's Enter, and the output left at the
// end is given up within its bound, so the record is handed back.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "stalled_line_run.h"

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
    const StalledRunEnd end = EndHeldPtyRun(c.signal);
    ASSERT_TRUE(end.reached) << end.console;
    EXPECT_EQ(end.exitCode, 1) << end.console;
    EXPECT_NE(end.log.find(c.logged), std::string::npos) << end.log;
    EXPECT_NE(end.log.find("TRK  Close "), std::string::npos) << end.log;
    EXPECT_EQ(end.recordHandedBack, end.recordGiven);
    EXPECT_EQ(end.lineReceived, "");
  }
}

TEST(TorvikStalledLine, ASignalEndsAScreenThatAStalledServerNeverTakes) {
  const struct {
    int signal;
    const char* logged;
  } cases[] = {{SIGTERM, "TRK  Ended by signal SIGTERM.\r\n"}, {SIGHUP, "TRK  Carrier lost.\r\n"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.logged);
    const StalledRunEnd end = EndStalledServerRun(c.signal);
    ASSERT_TRUE(end.reached) << end.console;
    EXPECT_EQ(end.exitCode, 1) << end.console.substr(0, 2000);
    EXPECT_NE(end.log.find(c.logged), std::string::npos) << end.log;
    EXPECT_NE(end.log.find("TRK  Close "), std::string::npos) << end.log;
    EXPECT_EQ(end.recordHandedBack, end.recordGiven);
  }
}

}  // namespace torvik::e2e
