// The host driver: which line a port is, ports without a line, lines that
// cannot be opened, and a pty line through the Fossil calls.
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fakes/rfc2217_test_server.h"
#include "platform/serial/fossil.h"
#include "platform/serial/line_driver.h"

namespace torvik {
namespace {

TEST(LineDriverNames, PortNIsTorvikComNPlusOne) {
  EXPECT_EQ(LineVariableOf(0), "TORVIK_COM1");
  EXPECT_EQ(LineVariableOf(3), "TORVIK_COM4");
  EXPECT_EQ(LineNameOf(0, nullptr), "/dev/ttyS0");
  EXPECT_EQ(LineNameOf(1, ""), "/dev/ttyS1");
  EXPECT_EQ(LineNameOf(0, "/dev/serial/by-id/usb-FTDI-if00"), "/dev/serial/by-id/usb-FTDI-if00");
  EXPECT_EQ(LineNameOf(0, "rfc2217://modem:2217"), "rfc2217://modem:2217");
}

class LineDriverTest : public ::testing::Test {
 protected:
  void TearDown() override { ::unsetenv("TORVIK_COM2"); }
  // One sleep as the door's waiter sleeps: on the lines' descriptors, for at
  // most ms, the driver told afterwards what woke it.
  void SleepOnTheLines(int ms) {
    std::vector<pollfd> fds;
    driver.AddPollDescriptors(fds);
    ::poll(fds.data(), fds.size(), ms);
    driver.AfterPoll(fds);
  }
  LineDriver driver;
  ScopedFossilDriver scope{&driver};
};

TEST_F(LineDriverTest, PortsWithoutALineAnswerIdle) {
  EXPECT_FALSE(FossilOpen(kNoRemotePort));
  EXPECT_EQ(FossilLastStatus, 0);
  EXPECT_EQ(FossilStatus(kNoRemotePort), kIdleLineStatus);
  FossilSetDTR(kNoRemotePort, false);
  FossilSend(kNoRemotePort, 'x');
  FossilDrainOutput(kNoRemotePort);
  FossilPurgeInput(kNoRemotePort);
  EXPECT_EQ(FossilReceive(kNoRemotePort), 0);
  EXPECT_EQ(FossilStatus(7), kIdleLineStatus);  // never opened
  EXPECT_FALSE(LineHasCarrierWire(7));
}

TEST_F(LineDriverTest, ALineThatCannotBeOpenedIsADriverThatDoesNotAnswer) {
  const struct {
    const char* setting;
    const char* error;
  } cases[] = {
      {"/nonexistent/ttyUSB0", "TORVIK_COM2=/nonexistent/ttyUSB0: No such file or directory"},
      {"rfc2217://modem", "TORVIK_COM2=rfc2217://modem: not of the form rfc2217://HOST:PORT"},
  };
  for (const auto& c : cases) {
    ::setenv("TORVIK_COM2", c.setting, 1);
    FossilStatus(1);
    EXPECT_FALSE(FossilOpen(1)) << c.setting;
    EXPECT_EQ(FossilLastStatus, 0);
    EXPECT_EQ(driver.LastError(), c.error);
    EXPECT_EQ(driver.LineOf(1), nullptr);
  }
}

TEST_F(LineDriverTest, APtyLineThroughTheFossilCalls) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) GTEST_SKIP() << "no pseudo-terminal";
  const std::string slave = ptsname(master);
  ::setenv("TORVIK_COM2", slave.c_str(), 1);

  ASSERT_TRUE(FossilOpen(1)) << driver.LastError();
  EXPECT_EQ(FossilLastStatus, kFossilInfoWord);
  EXPECT_FALSE(LineHasCarrierWire(1));  // a pty has no modem lines: its carrier says nothing
  FossilSetRate(1, 19200);
  EXPECT_EQ(FossilLastStatus, kStatusAlwaysSet | kStatusCarrier | kStatusRoom | kStatusOutputEmpty);
  for (char c : std::string("CONNECT\r")) FossilSend(1, static_cast<std::uint8_t>(c));
  FossilDrainOutput(1);
  char got[8] = {};
  ASSERT_EQ(::read(master, got, sizeof got), 8);
  EXPECT_EQ(std::string(got, 8), "CONNECT\r");

  ASSERT_EQ(::write(master, "5", 1), 1);
  EXPECT_EQ(FossilReceive(1), '5');  // sleeps in poll until it comes
  EXPECT_EQ(FossilLastStatus, 0);
  FossilClose(1);
  EXPECT_EQ(driver.LineOf(1), nullptr);
  EXPECT_EQ(FossilStatus(1), kIdleLineStatus);

  // The same device named as a line without carrier detect.
  ::setenv("TORVIK_COM2", (slave + ",local").c_str(), 1);
  ASSERT_TRUE(FossilOpen(1)) << driver.LastError();
  EXPECT_NE(FossilStatus(1) & kStatusCarrier, 0);
  EXPECT_FALSE(LineHasCarrierWire(1));
  FossilClose(1);
  ::close(master);
}

// A network port's carrier follows a wire only once its server has reported
// it: until then, and for good with a server that never sends a modem-state
// notification, the port is a line without carrier detect. A ",local" name
// never has one.
TEST_F(LineDriverTest, ANetworkPortHasACarrierWireOnceItsServerReportsIt) {
  for (const char* suffix : {"", ",local"}) {
    SCOPED_TRACE(suffix);
    Rfc2217TestServer server;
    ASSERT_TRUE(server.Listening());
    ::setenv("TORVIK_COM2", (server.Url() + suffix).c_str(), 1);
    ASSERT_TRUE(FossilOpen(1)) << driver.LastError();
    ASSERT_TRUE(server.Accept());
    EXPECT_NE(FossilStatus(1) & kStatusCarrier, 0);  // none told: present
    EXPECT_FALSE(LineHasCarrierWire(1));
    server.Send({0xFF, 0xFA, 0x2C, 0x6B, 0x30, 0xFF, 0xF0});  // DCD off, DSR and CTS on
    const SerialLine* line = driver.LineOf(1);
    ASSERT_NE(line, nullptr);
    for (int i = 0; i < 250 && !line->CarrierReported(); ++i) {
      FossilStatus(1);
      SleepOnTheLines(20);
    }
    ASSERT_TRUE(line->CarrierReported());
    const bool wire = *suffix == '\0';
    EXPECT_EQ(LineHasCarrierWire(1), wire);
    EXPECT_EQ((FossilStatus(1) & kStatusCarrier) != 0, !wire);
    FossilClose(1);
  }
}

// The pty's other end closes, as a USB adapter is unplugged: the line is gone,
// reads as carrier lost whatever its name says, and a wait asking only
// whether it is gone learns it at its next wake, which the hang-up brings.
TEST_F(LineDriverTest, APtyWhoseOtherEndClosesIsGone) {
  for (const char* suffix : {"", ",local"}) {
    SCOPED_TRACE(suffix);
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) GTEST_SKIP() << "no pseudo-terminal";
    ::setenv("TORVIK_COM2", (std::string(ptsname(master)) + suffix).c_str(), 1);
    ASSERT_TRUE(FossilOpen(1)) << driver.LastError();
    EXPECT_FALSE(LineIsGone(1));
    EXPECT_NE(FossilStatus(1) & kStatusCarrier, 0);
    ::close(master);
    SleepOnTheLines(5000);  // the hang-up wakes it at once
    EXPECT_TRUE(LineIsGone(1));
    EXPECT_EQ(FossilStatus(1), kStatusAlwaysSet | kStatusRoom | kStatusOutputEmpty);
    FossilClose(1);
    EXPECT_FALSE(LineIsGone(1));  // no line, nothing gone
  }
  EXPECT_FALSE(LineIsGone(kNoRemotePort));
}

}  // namespace
}  // namespace torvik
