// torvik on a line that takes none of its output (flow control held for
// good, a network server that has stopped reading): the run still ends, by a
// signal from the board or by the caller's Enter, and the output left at the
// end is given up within its bound, so the record is handed back.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "fakes/rfc2217_test_server.h"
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

// An intro screen far larger than the line's buffers and the server's window.
std::string LargeIntro() {
  std::string screen = "INTRO BEGINS\r\n";
  while (screen.size() < 256 * 1024) screen += "A screen line of the board's introduction, one of many.\r\n";
  return screen;
}

TEST(TorvikStalledLine, ASignalEndsAScreenThatAStalledServerNeverTakes) {
  const struct {
    int signal;
    const char* logged;
  } cases[] = {{SIGTERM, "TRK  Ended by signal SIGTERM.\r\n"}, {SIGHUP, "TRK  Carrier lost.\r\n"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.logged);
    BoardTree board;
    board.WriteConfig();
    board.Write("max/torvik/INTRO.SCR", LargeIntro());
    const std::string record = UserRecordBytes({});
    board.Write("max/lastuser.bbs", record);
    Rfc2217TestServer server(Rfc2217TestServer::kSmallWindow);
    ASSERT_TRUE(server.Listening());
    TorvikProcess torvik(board.root(), {"-P1", "-B38400"}, {{"TORVIK_COM1", server.Url()}});
    ASSERT_TRUE(server.Accept(kGenerousMs));
    // The intro has begun on the console; the server reads none of it.
    ASSERT_TRUE(torvik.WaitFor("INTRO BEGINS")) << torvik.Output();
    torvik.Signal(c.signal);
    EXPECT_EQ(torvik.WaitExit(), 1) << torvik.Output().substr(0, 2000);
    const std::string log = board.Read("TORVIK.LOG");
    EXPECT_NE(log.find(c.logged), std::string::npos) << log;
    EXPECT_NE(log.find("TRK  Close "), std::string::npos) << log;
    EXPECT_EQ(board.Read("max/lastuser.bbs"), record);
  }
}

}  // namespace torvik::e2e
