// The poll waiter on pipes: the flush, a wake for a key or a line byte, and the tick.
#include <gtest/gtest.h>
#include <unistd.h>

#include <vector>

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
  void Flush() override { ++flushes; }
  int flushes = 0;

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
  std::int32_t now = 0;
  int toNextTick = 1;
  int asked = 0;  // how often the waiter asked how long it may sleep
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
  int polls = 0;
  int flushes = 0;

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

TEST(PollWaiterTest, SleepsUntilTheNextTickWithoutAnyDescriptor) {
  DescriptorConsole console{-1};                // no keyboard descriptor
  ASSERT_EQ(InstalledFossilDriver(), nullptr);  // and no line
  StillClock clock;
  PollWaiter waiter(clock, console);
  // With nothing to watch, only the clock's tick can end the sleep (a sleep
  // without a timeout would never return): the waiter asks it every time.
  for (int i = 0; i < 3; ++i) waiter.Idle();
  EXPECT_EQ(clock.asked, 3);
  EXPECT_EQ(console.flushes, 3);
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

}  // namespace
}  // namespace torvik
