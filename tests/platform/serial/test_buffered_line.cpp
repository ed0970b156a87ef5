// The read path both backends share, against a peer that never stops
// sending: each look at the line reads a bounded share, reading goes on
// window after window, and a caught signal still ends a read that waits.
// And the status of output, on a system that takes every byte written and
// holds it until the test lets it go, as a UART at 2400 bit/s holds a screen
// long after the write returned.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <string>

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

 private:
  ssize_t ReadSome(std::uint8_t*, std::size_t) override {
    errno = EAGAIN;
    return -1;
  }
  ssize_t WriteSome(const std::uint8_t* data, std::size_t size) override {
    written.append(reinterpret_cast<const char*>(data), size);
    held += size;
    return static_cast<ssize_t>(size);
  }
  void Receive(std::span<const std::uint8_t> block) override { AppendReceived(block); }
  bool IsGoneError(int) const override { return false; }
  std::size_t SystemQueued() const override { return held; }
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

}  // namespace
}  // namespace torvik
