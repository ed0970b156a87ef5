// The read path both backends share, against a peer that never stops
// sending: each look at the line reads a bounded share, reading goes on
// window after window, and a caught signal still ends a read that waits.
// And the status of output, on a system that takes every byte written and
// holds it until the test lets it go, as a UART at 2400 bit/s holds a screen
// long after the write returned. And what a status ask costs: nothing the
// line knows already, a DCD asked at most once a second.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "fakes/caught_signal.h"
#include "platform/serial/buffered_line.h"
#include "platform/serial/fossil.h"

namespace torvik {
namespace {

// Far more than any bound of the line: a line without one reads all of it at once.
constexpr std::size_t kPeerPause = 64u << 20;

// A peer that sends requests calling for nothing (NOP over and over) as fast
// as they are read, until kPeerPause. The descriptor is a pipe kept readable,
// so a wait on it never sleeps while the line asks for input.
class EndlessPeerLine final : public BufferedLine {
 public:
  static std::unique_ptr<EndlessPeerLine> Make() {
    int ends[2];
    if (::pipe(ends) != 0) return nullptr;
    const char readable = 0;
    if (::write(ends[1], &readable, 1) != 1) return nullptr;
    return std::unique_ptr<EndlessPeerLine>(new EndlessPeerLine(ends[0], ends[1]));
  }
  ~EndlessPeerLine() override { ::close(writeEnd_); }

  std::size_t taken = 0;  // bytes the line has read of the peer

  bool SetRate(std::uint32_t) override { return true; }
  std::uint32_t Rate() const override { return 0; }
  void Write(std::uint8_t) override {}
  void SetDtr(bool) override {}
  void PurgeInput() override {}
  void PurgeOutput() override {}

 private:
  EndlessPeerLine(int readEnd, int writeEnd) : BufferedLine(FileDescriptor(readEnd)), writeEnd_(writeEnd) {}
  ssize_t ReadSome(std::uint8_t* block, std::size_t size) override {
    if (taken >= kPeerPause) {
      errno = EAGAIN;
      return -1;
    }
    for (std::size_t i = 0; i < size; ++i) block[i] = (i % 2 == 0) ? 0xFF : 0xF1;  // IAC NOP
    taken += size;
    return static_cast<ssize_t>(size);
  }
  ssize_t WriteSome(const std::uint8_t*, std::size_t size) override { return static_cast<ssize_t>(size); }
  void Receive(std::span<const std::uint8_t>) override {}
  bool IsGoneError(int) const override { return true; }
  std::size_t SystemQueued() const override { return 0; }

  int writeEnd_;
};

TEST(BufferedLineFlood, EachLookAtTheLineReadsABoundedShare) {
  auto line = EndlessPeerLine::Make();
  ASSERT_NE(line, nullptr);
  const auto start = std::chrono::steady_clock::now();
  line->Status();
  // Four blocks of 4096: the window's whole budget, and back to the program.
  EXPECT_EQ(line->taken, 16384u);
  EXPECT_EQ(line->Unread(), 0u);
  EXPECT_FALSE(line->Gone());
  // Within the window the descriptor is not offered for input: a sleep on it
  // would wake at once, again and again.
  std::vector<pollfd> fds;
  line->AddPollDescriptors(fds);
  ASSERT_EQ(fds.size(), 1u);
  if (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(25)) {
    EXPECT_EQ(fds[0].events & POLLIN, 0);
  }
}

TEST(BufferedLineFlood, ReadingGoesOnWindowAfterWindow) {
  auto line = EndlessPeerLine::Make();
  ASSERT_NE(line, nullptr);
  // As a waiting program asks: status, then a sleep on the line's descriptor.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (line->taken < 4 * 16384u && std::chrono::steady_clock::now() < deadline) {
    line->Status();
    std::vector<pollfd> fds;
    line->AddPollDescriptors(fds);
    ASSERT_EQ(fds.size(), 1u);
    ::poll(fds.data(), fds.size(), 20);
  }
  EXPECT_GE(line->taken, 4 * 16384u);
  EXPECT_LT(line->taken, kPeerPause);
}

TEST(BufferedLineFlood, ASignalEndsAReadThatFindsNoData) {
  auto line = EndlessPeerLine::Make();
  ASSERT_NE(line, nullptr);
  line->Status();
  CaughtSignal term(SIGTERM);
  EXPECT_EQ(line->Read(), std::nullopt);
  EXPECT_LT(line->taken, kPeerPause);
}

class HeldLine final : public BufferedLine {
 public:
  HeldLine() : BufferedLine(FileDescriptor(::open("/dev/null", O_RDWR | O_CLOEXEC))) {}

  bool SetRate(std::uint32_t) override { return true; }
  std::uint32_t Rate() const override { return 2400; }
  void Write(std::uint8_t byte) override { tx_.Append(std::span(&byte, 1)); }
  void SetDtr(bool) override {}
  void PurgeInput() override {}
  void PurgeOutput() override { tx_.DiscardUnkept(); }

  std::size_t held = 0;  // bytes the system has taken and not yet sent
  std::string written;
  bool full = false;  // the system takes nothing now

 private:
  ssize_t ReadSome(std::uint8_t*, std::size_t) override {
    ++reads;
    errno = EAGAIN;
    return -1;
  }
  ssize_t WriteSome(const std::uint8_t* data, std::size_t size) override {
    if (full) {
      errno = EAGAIN;
      return -1;
    }
    written.append(reinterpret_cast<const char*>(data), size);
    held += size;
    return static_cast<ssize_t>(size);
  }
  void Receive(std::span<const std::uint8_t> block) override { AppendReceived(block); }
  bool IsGoneError(int) const override { return false; }
  std::size_t SystemQueued() const override {
    ++queueAsks;
    return held;
  }

 public:
  int reads = 0;              // read() calls
  mutable int queueAsks = 0;  // output-queue ioctls
};

// A device with modem lines whose DCD the test sets; the line counts its asks.
class DcdLine final : public BufferedLine {
 public:
  DcdLine() : BufferedLine(FileDescriptor(::open("/dev/null", O_RDWR | O_CLOEXEC))) {}
  bool SetRate(std::uint32_t) override { return true; }
  std::uint32_t Rate() const override { return 38400; }
  void Write(std::uint8_t byte) override { tx_.Append(byte); }
  void SetDtr(bool) override {}
  void PurgeInput() override {}
  void PurgeOutput() override {}

  bool dcd = true;
  int asks = 0;  // TIOCMGET calls

 private:
  ssize_t ReadSome(std::uint8_t*, std::size_t) override {
    errno = EAGAIN;
    return -1;
  }
  ssize_t WriteSome(const std::uint8_t*, std::size_t size) override { return static_cast<ssize_t>(size); }
  void Receive(std::span<const std::uint8_t>) override {}
  bool IsGoneError(int) const override { return false; }
  std::size_t SystemQueued() const override { return 0; }
  bool AsksCarrier() const override { return true; }
  void RefreshCarrier() override {
    ++asks;
    carrier_ = dcd;
  }
};

// The drain before the line closes waits for "output empty": bytes still in
// the system's buffer are not sent yet, and a purge then would lose them.
TEST(BufferedLine, OutputIsEmptyOnlyOnceTheSystemHasSentItToo) {
  HeldLine line;
  for (char c : std::string("[READY]\r\n")) line.Write(static_cast<std::uint8_t>(c));
  line.FlushOutput();
  EXPECT_EQ(line.written, "[READY]\r\n");
  EXPECT_EQ(line.Status() & kStatusOutputEmpty, 0);
  EXPECT_EQ(line.QueuedOutput(), 9u);
  line.held = 0;
  EXPECT_EQ(line.Status() & kStatusOutputEmpty, kStatusOutputEmpty);
  EXPECT_EQ(line.QueuedOutput(), 0u);
}

// Once the line has looked, asking its status again and again (a colour
// code's hooks, a byte's room check) asks the system nothing: input is read
// when a wake reports it, the output queue until it has said it is empty.
TEST(BufferedLine, AStatusAskCostsNoSystemCallOnceTheLineKnows) {
  HeldLine line;
  line.Status();
  EXPECT_EQ(line.reads, 1);  // nothing waits: the system says so once
  for (int ask = 0; ask < 1000; ++ask) line.Status();
  EXPECT_EQ(line.reads, 1);
  EXPECT_EQ(line.queueAsks, 0);  // nothing was written

  line.Write('x');
  line.FlushOutput();
  line.held = 0;  // sent at once
  EXPECT_EQ(line.Status() & kStatusOutputEmpty, kStatusOutputEmpty);
  for (int ask = 0; ask < 1000; ++ask) line.Status();
  EXPECT_EQ(line.queueAsks, 1);

  // A wake that found input on the descriptor: the line reads, once.
  const auto now = std::chrono::steady_clock::now();
  std::vector<pollfd> fds;
  line.AddPollDescriptors(fds);
  ASSERT_EQ(fds.size(), 1u);
  fds[0].revents = POLLIN;
  line.Woken(fds, now);
  EXPECT_EQ(line.reads, 2);
  fds[0].revents = 0;
  line.Woken(fds, now);
  line.Status();
  EXPECT_EQ(line.reads, 2);
}

// DCD gives no event: it is asked at a wake, at most once a second, and the
// line says when the next ask is due so a waiting door wakes for it.
TEST(BufferedLine, DcdIsAskedAtMostOnceASecond) {
  DcdLine line;
  const auto start = std::chrono::steady_clock::now();
  using std::chrono::milliseconds;
  line.Woken({}, start);
  EXPECT_EQ(line.asks, 1);
  for (int ms = 0; ms < 1000; ms += 10) {
    line.Woken({}, start + milliseconds(ms));
    for (int ask = 0; ask < 10; ++ask) line.Status();
  }
  EXPECT_EQ(line.asks, 1);
  EXPECT_EQ(line.WakeMs(false, start + milliseconds(400)), 600);
  line.dcd = false;
  EXPECT_NE(line.Status() & kStatusCarrier, 0);  // not asked yet
  line.Woken({}, start + milliseconds(1000));
  EXPECT_EQ(line.asks, 2);
  EXPECT_EQ(line.Status() & kStatusCarrier, 0);
  EXPECT_EQ(line.WakeMs(false, start + milliseconds(1000)), 1000);
}

// While a drain waits for output that only the system holds, the line asks
// to be woken soon: the queue's emptying gives no event.
TEST(BufferedLine, ADrainIsWokenSoonWhileTheSystemHoldsOutput) {
  HeldLine line;
  const auto now = std::chrono::steady_clock::now();
  EXPECT_EQ(line.WakeMs(true, now), -1);  // nothing written
  line.Write('x');
  line.FlushOutput();
  EXPECT_EQ(line.WakeMs(false, now), -1);  // no drain: nothing to wake for
  EXPECT_EQ(line.WakeMs(true, now), kDrainLookMs);
  line.held = 0;
  line.Status();  // the system says it holds none
  EXPECT_EQ(line.WakeMs(true, now), -1);
}

// A run goes into the buffer a room's worth at a time and out in whole
// blocks; once the system takes no more, the run is cut where the room ended.
TEST(BufferedLine, ARunFillsTheBufferAndGoesOutInBlocks) {
  HeldLine line;
  const std::vector<std::uint8_t> run(10000, 'r');
  EXPECT_EQ(line.WriteRun(run), 10000u);
  EXPECT_EQ(line.written.size(), 8192u);  // two full blocks went out
  EXPECT_EQ(line.Counters().writeCalls, 2u);
  EXPECT_EQ(line.QueuedOutput() - line.held, 1808u);

  HeldLine blocked;
  blocked.full = true;
  EXPECT_EQ(blocked.WriteRun(run), 4096u);
  EXPECT_EQ(blocked.Status() & kStatusRoom, 0);
  EXPECT_EQ(blocked.written, "");
}

// The waiter flushes on its way to sleep: when that flush makes room for a
// writer that found none, the sleep must not wait for an event that has
// already come and gone.
TEST(BufferedLine, RoomMadeByTheFlushBeforeASleepEndsItAtOnce) {
  HeldLine line;
  line.full = true;
  const std::vector<std::uint8_t> run(5000, 'r');
  ASSERT_EQ(line.WriteRun(run), 4096u);
  const auto now = std::chrono::steady_clock::now();
  EXPECT_EQ(line.WakeMs(false, now), -1);
  line.full = false;
  line.FlushOutput();
  EXPECT_EQ(line.WakeMs(false, now), 0);
  line.Woken({}, now);
  EXPECT_EQ(line.WakeMs(false, now), -1);
}

}  // namespace
}  // namespace torvik
