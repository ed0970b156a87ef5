// A network port whose server floods the line with telnet requests and reads
// nothing: the run still ends by a signal or by its time limit, with the
// record handed back, while the flood goes on.
#include <stdlib.h>

#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "board_fixture.h"
#include "fakes/caught_signal.h"
#include "fakes/rfc2217_test_server.h"
#include "platform/serial/line_driver.h"
#include "programs/torvik/run_end.h"

namespace torvik {
namespace {

using testing::BoardFixture;
using testing::Caller;
using testing::RecordText;
using Bytes = Rfc2217TestServer::Bytes;

class VerificationOnAFloodedLine : public BoardFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.Listening());
    ::setenv("TORVIK_COM1", server.Url().c_str(), 1);
  }
  void TearDown() override { ::unsetenv("TORVIK_COM1"); }

  Rfc2217TestServer server;
  LineDriver line;
  ScopedFossilDriver installedLine{&line};
};

TEST_F(VerificationOnAFloodedLine, ASignalOrTheTimeLimitEndsTheRun) {
  const struct {
    const char* name;
    Bytes request;
    std::uint16_t minutes;
    int signal;  // raised 100 ticks into the run, or none
    const char* logged;
  } cases[] = {
      {"DO 5, SIGTERM", {0xFF, 0xFD, 0x05}, 30, SIGTERM, "TRK  Ended by signal SIGTERM.\r\n"},
      {"DO 5, SIGHUP", {0xFF, 0xFD, 0x05}, 30, SIGHUP, "TRK  Carrier lost.\r\n"},
      {"NOP, SIGTERM", {0xFF, 0xF1}, 30, SIGTERM, "TRK  Ended by signal SIGTERM.\r\n"},
      {"empty SIGNATURE, SIGTERM",
       {0xFF, 0xFA, 0x2C, 0x64, 0xFF, 0xF0},
       30,
       SIGTERM,
       "TRK  Ended by signal SIGTERM.\r\n"},
      {"DO 5, the time limit", {0xFF, 0xFD, 0x05}, 1, 0, "TRK  Time limit.\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(tree.Path("torvik.log"));
    WriteDropFile(Caller{.minutes = c.minutes, .emulation = 1});  // ANSI: colours go out at every line
    SignalFlags flags;
    Verification verification(services, Args({"-P1", "-B38400"}));
    verification.Init();
    ASSERT_TRUE(server.Accept());
    server.StartFlood(c.request);
    if (c.signal != 0) waiter.RaiseAt(clock.Now() + 100, c.signal);
    int exitCode = kExitCompleted;
    try {
      verification.Run();
    } catch (const RunEnded& end) {
      exitCode = end.exitCode;
    }
    verification.Done();

    // The run ended, and let the port go, while the flood went on.
    EXPECT_EQ(server.AwaitFloodEnd(), Rfc2217TestServer::FloodEnd::kClientLeft);
    EXPECT_GT(server.FloodSent(), 0u);
    EXPECT_EQ(exitCode, kExitRefused);
    EXPECT_NE(LogText().find(c.logged), std::string::npos) << LogText();
    EXPECT_NE(LogText().find("TRK  Close "), std::string::npos) << LogText();
    EXPECT_EQ(tree.Read("max/lastuser.bbs"), RecordText(dropRecord));
    server.HangUp();
  }
}

}  // namespace
}  // namespace torvik
