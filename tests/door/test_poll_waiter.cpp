// The poll waiter on pipes: the flush, a wake for a key or a line byte, how
// long it sleeps given the deadlines asked for, and a signal.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <span>
#include <vector>

#include "fakes/caught_signal.h"
#include "platform/console/screen_model.h"
#include "platform/poll_waiter.h"
#include "platform/serial/fossil.h"

namespace torvik {
namespace {

// Both ends of a pipe, closed at the end of the test.
struct Pipe {
  Pipe() { EXPECT_EQ(pipe(fds), 0); }
  ~Pipe() {
    close(fds[0]);
    close(fds[1]);
  }
  void MakeReadable() { ASSERT_EQ(write(fds[1], "k", 1), 1); }
  int readEnd() const { return fds[0]; }
  int fds[2];
};

// The in-memory screen with a keyboard descriptor, as a real terminal has.
class DescriptorConsole : public ScreenModel {
 public:
  explicit DescriptorConsole(int fd) : fd_(fd) {}
  int KeyboardDescriptor() const override { return fd_; }
  int MillisecondsToHeldKey() const override { return heldKeyMs; }
  void Flush() override { ++flushes; }
  int flushes = 0;
  int heldKeyMs = -1;  // a lone Esc held back for this long

 private:
  int fd_;
};

// A clock standing still, with the time to its next tick set by the test.
class StillClock : public Clock {
 public:
  std::int32_t Now() override { return now; }
  int MillisecondsToNextTick() override {
    ++asked;
    return toNextTick;
  }
  // 50 ms a tick, so the limits below read plainly.
  int MillisecondsUntil(std::int32_t tick) override { return tick <= now ? 0 : (tick - now) * 50; }
  std::int32_t now = 0;
  int toNextTick = 1;
  int asked = 0;  // how often the waiter asked how long it may sleep to the next tick
};

// A driver that only offers a descriptor to sleep on and counts what it is asked.
class DescriptorDriver : public FossilDriver {
 public:
  explicit DescriptorDriver(int fd) : fd_(fd) {}
  bool Activate(std::uint16_t, std::uint16_t&) override { return true; }
  void Deactivate(std::uint16_t) override {}
  std::uint16_t SetRate(std::uint16_t, std::uint32_t) override { return kIdleLineStatus; }
  std::uint16_t Status(std::uint16_t) override { return kIdleLineStatus; }
  void Transmit(std::uint16_t, std::uint8_t) override {}
  std::uint8_t Receive(std::uint16_t) override { return 0; }
  void SetDtr(std::uint16_t, bool) override {}
  void PurgeOutput(std::uint16_t) override {}
  void PurgeInput(std::uint16_t) override {}
  void AwaitOutput(std::uint16_t) override {}
  void AddPollDescriptors(std::vector<pollfd>& fds) override {
    ++polls;
    fds.push_back(pollfd{fd_, POLLIN, 0});
  }
  void FlushOutput() override { ++flushes; }
  void AfterPoll(std::span<const pollfd> fds) override {
    ++wakes;
    woken.clear();
    for (const pollfd& fd : fds) {
      if (fd.fd == fd_) woken.push_back(fd.revents);
    }
  }
  bool TookInput() const override { return tookInput; }
  int WakeMs(bool drain) override {
    drainAsked = drain;
    return drain ? drainWakeMs : wakeMs;
  }
  int polls = 0;
  int flushes = 0;
  int wakes = 0;
  std::vector<short> woken;  // what poll() said of the line's descriptor, as the driver was told
  int wakeMs = -1;           // the driver's own need to wake (a DCD ask)
  int drainWakeMs = -1;      // and while a drain waits
  bool drainAsked = false;
  bool tookInput = false;  // what the driver says its lines took in at a wake

 private:
  int fd_;
};

// A wait that would last a minute unless something wakes it.
constexpr int kLongTick = 60000;

// A keyboard and a line, each a pipe the test can make readable.
class PollWaiterOnPipes : public testing::Test {
 protected:
  Pipe keyboard;
  Pipe line;
  DescriptorConsole console{keyboard.readEnd()};
  DescriptorDriver driver{line.readEnd()};
  ScopedFossilDriver installed{&driver};
  StillClock clock;
  PollWaiter waiter{clock, console};
};

TEST_F(PollWaiterOnPipes, FlushesBothSidesAndWakesForAKey) {
  clock.toNextTick = kLongTick;
  keyboard.MakeReadable();
  waiter.Idle();
  EXPECT_EQ(console.flushes, 1);
  EXPECT_EQ(driver.flushes, 1);
  EXPECT_EQ(driver.polls, 1);
}

TEST_F(PollWaiterOnPipes, WakesForAByteFromTheLine) {
  clock.toNextTick = kLongTick;
  line.MakeReadable();
  waiter.Idle();
  EXPECT_EQ(driver.polls, 1);
}

TEST_F(PollWaiterOnPipes, TheDriverIsToldWhatTheSleepFoundOnItsDescriptor) {
  clock.toNextTick = kLongTick;
  line.MakeReadable();
  waiter.Idle();
  EXPECT_EQ(driver.wakes, 1);
  EXPECT_EQ(driver.woken, (std::vector<short>{POLLIN}));
}

// The sleep ends at the soonest of what was asked since the last one: a
// wait's end or a hook's time (WakeBy), a key the console holds back, what
// the driver needs (with a drain, its look at output held by the system).
// With none, only a descriptor or a signal ends it.
TEST_F(PollWaiterOnPipes, SleepsNoLongerThanTheSoonestDeadline) {
  const struct {
    const char* name;
    std::vector<std::int32_t> wakeBy;  // ticks, at 50 ms each from tick 0
    int heldKeyMs;
    int driverMs;
    int drainMs;
    bool drain;
    int limitMs;
  } cases[] = {
      {"nothing asked: no limit", {}, -1, -1, -1, false, -1},
      {"the time limit", {364}, -1, -1, -1, false, 18200},
      {"the soonest of two", {364, 19}, -1, -1, -1, false, 950},
      {"a deadline already passed", {0}, -1, -1, -1, false, 0},
      {"a held Esc", {19}, 30, -1, -1, false, 30},
      {"a DCD ask", {19}, -1, 400, -1, false, 400},
      {"no drain: its look is not asked", {19}, -1, -1, 2, false, 950},
      {"a drain", {19}, -1, -1, 2, true, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (std::int32_t tick : c.wakeBy) waiter.WakeBy(tick);
    if (c.drain) waiter.WakeWhenSent();
    console.heldKeyMs = c.heldKeyMs;
    driver.wakeMs = c.driverMs;
    driver.drainWakeMs = c.drainMs;
    EXPECT_EQ(waiter.SleepLimitMs(), c.limitMs);
    EXPECT_EQ(driver.drainAsked, c.drain);
    // What was asked holds for one sleep only.
    keyboard.MakeReadable();
    waiter.Idle();
    char key;
    ASSERT_EQ(read(keyboard.readEnd(), &key, 1), 1);
    console.heldKeyMs = -1;
    driver.wakeMs = -1;
    EXPECT_EQ(waiter.SleepLimitMs(), -1);
  }
}

TEST(PollWaiterTest, ASignalCaughtBeforeTheSleepEndsItAtOnce) {
  DescriptorConsole console{-1};                // no keyboard descriptor
  ASSERT_EQ(InstalledFossilDriver(), nullptr);  // no line, and no deadline asked:
  StillClock clock;                             // only the signal can end this sleep
  PollWaiter waiter(clock, console);
  CaughtSignal term(SIGTERM);
  waiter.Idle();
  EXPECT_EQ(console.flushes, 1);
}

TEST(PollWaiterTest, ASleepEndsTheInstantTheClockHolds) {
  DescriptorConsole console{-1};
  ASSERT_EQ(InstalledFossilDriver(), nullptr);
  MonotonicClock clock;
  PollWaiter waiter(clock, console);
  const HeldClockReading instant(clock);  // a wait inside the hooks' run
  const std::int32_t start = clock.Now();
  waiter.WakeBy(start + 1);
  waiter.Idle();
  EXPECT_EQ(clock.Now(), start + 1);
}

TEST_F(PollWaiterOnPipes, DescriptorThatNeverSettlesIsLeftOutUntilTheNextTick) {
  keyboard.MakeReadable();  // never read: readable on every poll
  for (int i = 0; i < 10; ++i) waiter.Idle();
  EXPECT_EQ(driver.polls, 4);  // then it slept on the clock alone
  EXPECT_EQ(driver.flushes, 10);

  clock.now = 1;
  waiter.Idle();
  EXPECT_EQ(driver.polls, 5);
}

// A caller who answers every prompt at once wakes the door many times in one
// tick: each wake brought bytes, so none is a descriptor that never settles.
// One that brings nothing is, as the keyboard's is.
TEST_F(PollWaiterOnPipes, ALineWakeIsLeftOutOnlyWhenItBroughtNothing) {
  for (const bool tookInput : {true, false}) {
    SCOPED_TRACE(tookInput);
    PollWaiter fresh(clock, console);
    driver.polls = 0;
    driver.tookInput = tookInput;
    line.MakeReadable();  // never read: readable on every poll
    for (int i = 0; i < 10; ++i) fresh.Idle();
    EXPECT_EQ(driver.polls, tookInput ? 10 : 4);
    char byte;
    ASSERT_EQ(read(line.readEnd(), &byte, 1), 1);
  }
}

}  // namespace
}  // namespace torvik
