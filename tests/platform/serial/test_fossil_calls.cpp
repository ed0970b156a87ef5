// The Fossil* calls: what passes to the driver and what FossilLastStatus holds.
#include <gtest/gtest.h>

#include <csignal>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "fakes/caught_signal.h"
#include "platform/serial/fossil.h"

namespace torvik {
namespace {

// Records every call; Status answers from a queue (then a fixed word).
class RecordingDriver final : public FossilDriver {
 public:
  bool Activate(std::uint16_t port, std::uint16_t& info) override {
    calls.push_back("open " + std::to_string(port));
    info = 0x051B;
    return answers;
  }
  void Deactivate(std::uint16_t port) override { calls.push_back("close " + std::to_string(port)); }
  std::uint16_t SetRate(std::uint16_t port, std::uint32_t bps) override {
    calls.push_back("rate " + std::to_string(port) + " " + std::to_string(bps));
    return 0x6188;
  }
  std::uint16_t SetLine(std::uint16_t port, std::uint8_t params) override {
    calls.push_back("line " + std::to_string(port) + " " + std::to_string(params));
    return 0x6088;
  }
  std::uint16_t Status(std::uint16_t) override {
    ++statusCalls;
    if (statuses.empty()) return status;
    const std::uint16_t s = statuses.front();
    statuses.pop_front();
    return s;
  }
  void Transmit(std::uint16_t, std::uint8_t byte) override { sent.push_back(byte); }
  std::uint8_t Receive(std::uint16_t) override { return 'R'; }
  void SetDtr(std::uint16_t, bool raise) override { calls.push_back(raise ? "dtr on" : "dtr off"); }
  void PurgeOutput(std::uint16_t) override { calls.push_back("purge out"); }
  void PurgeInput(std::uint16_t) override { calls.push_back("purge in"); }
  void AwaitOutput(std::uint16_t) override { ++awaits; }
  OutputBacklog Backlog(std::uint16_t) override { return backlog; }
  // The clock moves only through AwaitOutput, so time limits run out without real time, and a loop
  // that polled without waiting would never reach its deadline.
  std::int32_t Ticks() override { return awaits; }  // each wait lasts a tick

  bool answers = true;
  OutputBacklog backlog;
  std::uint16_t status = 0x6188;
  std::deque<std::uint16_t> statuses;
  std::vector<std::string> calls;
  std::vector<std::uint8_t> sent;
  int statusCalls = 0;
  int awaits = 0;
};

// A driver that knows rates only, as the host driver does.
class RateOnlyDriver final : public FossilDriver {
 public:
  bool Activate(std::uint16_t, std::uint16_t&) override { return true; }
  void Deactivate(std::uint16_t) override {}
  // SetLine and Backlog are left to the base class here; what SetLine then does is seen through
  // the rate stored below.
  std::uint16_t SetRate(std::uint16_t, std::uint32_t bps) override {
    rate = bps;
    return kIdleLineStatus;
  }
  std::uint16_t Status(std::uint16_t) override { return kIdleLineStatus; }
  void Transmit(std::uint16_t, std::uint8_t) override {}
  std::uint8_t Receive(std::uint16_t) override { return 0; }
  void SetDtr(std::uint16_t, bool) override {}
  void PurgeOutput(std::uint16_t) override {}
  void PurgeInput(std::uint16_t) override {}
  void AwaitOutput(std::uint16_t) override {}
  std::uint32_t rate = 0;
};

class FossilCallsTest : public ::testing::Test {
 protected:
  RecordingDriver driver;
  // Declared after driver so that it is destroyed first, while the driver it points at still
  // exists.
  ScopedFossilDriver scope{&driver};
};

// The top three bits pick the rate: 0x43 is 010 00011 and gives 300, 0xA7 is 101 00111 and gives
// 2400. The rows with low bits set show that these do not count.
TEST(FossilRateCodes, EachCodeGivesItsRate) {
  const struct {
    std::uint8_t params;
    std::uint32_t rate;
  } cases[] = {{0x00, 19200}, {0x20, 38400}, {0x43, 300},  {0x60, 600},
               {0x80, 1200},  {0xA7, 2400},  {0xC0, 4800}, {0xFF, 9600}};
  for (const auto& c : cases) EXPECT_EQ(RateOfCode(c.params), c.rate) << int(c.params);
}

// The low five bits are replaced with 00011, not merged: 0xA7 has bit 2 set, which an OR would
// keep, yet the driver gets 0xA3, 163 in decimal.
TEST_F(FossilCallsTest, SetLinePassesTheRateCodeWithFormat8N1) {
  FossilSetLine(0, 0xE0);
  FossilSetLine(0, 0xA7);
  EXPECT_EQ(driver.calls, (std::vector<std::string>{"line 0 227", "line 0 163"}));  // 0xE3, 0xA3
  EXPECT_EQ(FossilLastStatus, 0x6088);
}

TEST(FossilSetLineOnRateDriver, SetsTheRateOfTheCode) {
  RateOnlyDriver driver;
  ScopedFossilDriver scope(&driver);
  FossilSetLine(0, 0xA7);
  EXPECT_EQ(driver.rate, 2400u);
}

TEST_F(FossilCallsTest, SetRatePassesTheFullRate) {
  // 115200 exceeds 65535, so a rate narrowed to 16 bits on the way would arrive as 49664.
  FossilSetRate(1, 115200);
  EXPECT_EQ(driver.calls, (std::vector<std::string>{"rate 1 115200"}));
  EXPECT_EQ(FossilLastStatus, 0x6188);
}

TEST_F(FossilCallsTest, LastStatusAfterEachCall) {
  EXPECT_TRUE(FossilOpen(0));
  EXPECT_EQ(FossilLastStatus, 0x051B);  // the driver's information word

  driver.status = 0x2188;
  EXPECT_EQ(FossilStatus(0), 0x2188);
  EXPECT_EQ(FossilLastStatus, 0x2188);

  EXPECT_EQ(FossilReceive(0), 'R');
  EXPECT_EQ(FossilLastStatus, 0);

  const struct {
    const char* name;
    void (*call)();
  } zeroing[] = {{"dtr", [] { FossilSetDTR(0, true); }},
                 {"purge input", [] { FossilPurgeInput(0); }},
                 {"drain", [] { FossilDrainOutput(0); }},
                 {"close", [] { FossilClose(0); }}};
  for (const auto& c : zeroing) {
    // Makes the last status nonzero first, or a call that left it untouched would pass.
    FossilStatus(0);
    ASSERT_NE(FossilLastStatus, 0);
    // Output must read as empty (0x4000 set) before the drain row runs, or it would wait out its
    // whole time limit.
    driver.status = 0x6188;
    c.call();
    EXPECT_EQ(FossilLastStatus, 0) << c.name;
  }

  driver.answers = false;
  // Leaves 0x6188 behind, so the 0 below comes from the refused open, which also ignores the
  // information word the driver still writes.
  FossilStatus(0);
  EXPECT_FALSE(FossilOpen(0));
  EXPECT_EQ(FossilLastStatus, 0);
}

TEST_F(FossilCallsTest, SendWaitsForRoomSleepingBetweenPolls) {
  // Bit 0x2000 means room: two words without it cost one wait each, and the third lets the byte
  // go. A fourth poll would read 0x6188 and fail the last check.
  driver.statuses = {0x0088, 0x0088, 0x2088};
  FossilSend(0, 'x');
  EXPECT_EQ(driver.sent, (std::vector<std::uint8_t>{'x'}));
  EXPECT_EQ(driver.awaits, 2);
  EXPECT_EQ(FossilLastStatus, 0x2088);
}

TEST_F(FossilCallsTest, DrainWaitsForEmptyThenPurges) {
  // 0x2088 has room but lacks 0x4000, the output-empty bit, so room alone does not end a drain.
  driver.statuses = {0x2088, 0x2088, 0x6088};
  FossilDrainOutput(0);
  EXPECT_EQ(driver.awaits, 2);
  EXPECT_EQ(driver.calls, (std::vector<std::string>{"purge out"}));
}

TEST_F(FossilCallsTest, SendGivesTheByteUpWhenASignalIsCaughtWhileItWaits) {
  driver.status = 0x0088;  // no room, for good
  // With the status word fixed, only the signal can end this send; a send that ignored it would
  // hang the test.
  CaughtSignal signal(SIGTERM);
  FossilSend(0, 'x');
  EXPECT_TRUE(driver.sent.empty());
  EXPECT_EQ(FossilLastStatus, 0x0088);
}

// The limit is 5 s of grace plus the backlog at ten bits a byte, rounded up to whole ticks. 1200
// bytes at 2400 bit/s take 5 s, so 10 s or 182.07 ticks give 183 waits; 25 s or 455.16 ticks give
// 456.
TEST_F(FossilCallsTest, DrainOfAStalledLineIsBoundedByItsBacklogAtTheLineRate) {
  const struct {
    const char* name;
    OutputBacklog backlog;
    bool signal;
    int awaits;
  } cases[] = {
      {"nothing left: the grace alone", {0, 38400}, false, 92},  // 5 s = 91.03 ticks
      {"1200 bytes at 2400 bit/s", {1200, 2400}, false, 183},    // 5 s + 5 s
      {"rate not known: the slowest", {600, 0}, false, 456},     // 20 s + 5 s at 300 bit/s
      {"a signal caught: no wait at all", {1200, 2400}, true, 0},
  };
  for (const auto& c : cases) {
    driver.status = 0x2088;  // room, never empty
    // This counter is also the driver's clock, so each row starts at tick 0.
    driver.awaits = 0;
    driver.calls.clear();
    driver.backlog = c.backlog;
    {
      // The block ends the caught signal together with the drain, so it cannot cut short a later
      // wait.
      std::optional<CaughtSignal> signal;
      if (c.signal) signal.emplace(SIGHUP);
      FossilDrainOutput(0);
    }
    EXPECT_EQ(driver.awaits, c.awaits) << c.name;
    EXPECT_EQ(driver.calls, (std::vector<std::string>{"purge out"})) << c.name;  // what is left is dropped
    EXPECT_EQ(FossilLastStatus, 0) << c.name;
  }
}

TEST_F(FossilCallsTest, Port255ReachesTheDriverLikeAnyOther) {
  FossilSetDTR(kNoRemotePort, false);
  EXPECT_EQ(driver.calls, (std::vector<std::string>{"dtr off"}));
}

TEST(FossilWithoutDriver, AnswersAsAPortWithoutALine) {
  ScopedFossilDriver none(nullptr);
  EXPECT_FALSE(FossilOpen(0));
  EXPECT_EQ(FossilLastStatus, 0);
  EXPECT_EQ(FossilStatus(kNoRemotePort), kIdleLineStatus);
  // The word carries both 0x2000 and 0x4000, which is why the send and the drain here find nothing
  // to wait for.
  EXPECT_EQ(kIdleLineStatus, 0x6088);
  FossilSend(kNoRemotePort, 'x');  // room is there: returns at once
  EXPECT_EQ(FossilLastStatus, kIdleLineStatus);
  FossilDrainOutput(kNoRemotePort);  // output is empty: returns at once
  EXPECT_EQ(FossilReceive(kNoRemotePort), 0);
}

}  // namespace
}  // namespace torvik
