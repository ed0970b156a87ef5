// The built torvik on a network port whose server floods it with telnet
// requests and reads nothing: it reaches its prompt all the same, and a
// board's SIGTERM or SIGHUP ends the run, with the record handed back, while
// the flood goes on.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "fakes/rfc2217_test_server.h"
#include "test_torvik_process.h"

namespace torvik::e2e {

TEST(TorvikFloodedLine, ASignalEndsTheRunWhileTheServerFloodsIt) {
  using Bytes = Rfc2217TestServer::Bytes;
  const struct {
    const char* name;
    Bytes request;
    int signal;
    const char* logged;
  } cases[] = {
      {"DO 5, SIGTERM", {0xFF, 0xFD, 0x05}, SIGTERM, "TRK  Ended by signal SIGTERM.\r\n"},
      {"DO 5, SIGHUP", {0xFF, 0xFD, 0x05}, SIGHUP, "TRK  Carrier lost.\r\n"},
      {"NOP, SIGTERM", {0xFF, 0xF1}, SIGTERM, "TRK  Ended by signal SIGTERM.\r\n"},
      // Each pair calls for two answers, which the server never reads.
      {"DO and DONT SGA in turn, SIGTERM",
       {0xFF, 0xFE, 0x03, 0xFF, 0xFD, 0x03},
       SIGTERM,
       "TRK  Ended by signal SIGTERM.\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BoardTree board;
    board.WriteConfig();
    const std::string record = UserRecordBytes({.emulation = 1});
    board.Write("max/lastuser.bbs", record);
    Rfc2217TestServer server;
    ASSERT_TRUE(server.Listening());
    TorvikProcess torvik(board.root(), {"-P1", "-B38400"}, {{"TORVIK_COM1", server.Url()}});
    ASSERT_TRUE(server.Accept(kGenerousMs));
    server.StartFlood(c.request);
    ASSERT_TRUE(torvik.WaitFor("Enter your telephone number: ")) << torvik.Output();
    torvik.Signal(c.signal);
    EXPECT_EQ(torvik.WaitExit(), 1) << torvik.Output();
    EXPECT_EQ(server.AwaitFloodEnd(), Rfc2217TestServer::FloodEnd::kClientLeft);
    EXPECT_GT(server.FloodSent(), 0u);
    const std::string log = board.Read("TORVIK.LOG");
    EXPECT_NE(log.find(c.logged), std::string::npos) << log;
    EXPECT_NE(log.find("TRK  Close "), std::string::npos) << log;
    EXPECT_EQ(board.Read("max/lastuser.bbs"), record);
  }
}

}  // namespace torvik::e2e
