// The termios backend on a pty pair: the test holds the master end (the
// "modem"), the line opens the slave end as its device.
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fakes/caught_signal.h"
#include "platform/serial/fossil.h"
#include "platform/serial/termios_line.h"

namespace torvik {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr int kGenerousMs = 5000;

class PtyPair {
 public:
  PtyPair() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    slavePath_ = ptsname(master_);
    // Held open so the pty's settings can be read before, during and after the line.
    observer_ = ::open(slavePath_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  }
  ~PtyPair() {
    if (observer_ >= 0) ::close(observer_);
    CloseMaster();
  }
  bool Ready() const { return master_ >= 0 && observer_ >= 0; }
  const std::string& SlavePath() const { return slavePath_; }
  termios Settings() const {
    termios t{};
    tcgetattr(observer_, &t);
    return t;
  }
  void Send(const Bytes& bytes) { ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), ssize_t(bytes.size())); }
  // Up to n bytes, waiting under a generous limit.
  Bytes Receive(std::size_t n, int limitMs = kGenerousMs) {
    Bytes got;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (got.size() < n) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      pollfd fd{master_, POLLIN, 0};
      if (left.count() < 0 || ::poll(&fd, 1, static_cast<int>(left.count())) <= 0) break;
      std::uint8_t block[4096];
      const ssize_t r = ::read(master_, block, std::min(sizeof block, n - got.size()));
      if (r <= 0) break;
      got.insert(got.end(), block, block + r);
    }
    return got;
  }
  bool MasterHasInput() {
    pollfd fd{master_, POLLIN, 0};
    return ::poll(&fd, 1, 0) > 0 && (fd.revents & POLLIN) != 0;
  }
  // Up to n bytes counting on from first, as many as the pty takes now.
  std::size_t SendSome(std::size_t n, std::uint8_t first) {
    std::uint8_t block[4096];
    const std::size_t size = std::min(n, sizeof block);
    for (std::size_t i = 0; i < size; ++i) block[i] = static_cast<std::uint8_t>(first + i);
    const ssize_t put = ::write(master_, block, size);
    return put > 0 ? static_cast<std::size_t>(put) : 0;
  }
  // Flow control held for good: the device takes no more output.
  void StopOutput() { tcflow(observer_, TCOOFF); }
  void CloseMaster() {
    if (master_ >= 0) ::close(master_);
    master_ = -1;
  }

 private:
  int master_ = -1;
  int observer_ = -1;
  std::string slavePath_;
};

class TermiosLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!pty.Ready()) GTEST_SKIP() << "no pseudo-terminal available";
    std::string error;
    line = TermiosLine::Open(pty.SlavePath(), error);
    ASSERT_NE(line, nullptr) << error;
  }
  // Polls the status, as a waiting program does, until data is ready.
  bool AwaitDataReady() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kGenerousMs);
    while (std::chrono::steady_clock::now() < deadline) {
      if ((line->Status() & kStatusDataReady) != 0) return true;
      std::vector<pollfd> fds;
      line->AddPollDescriptors(fds);
      ::poll(fds.data(), fds.size(), 50);
    }
    return false;
  }

  PtyPair pty;
  std::unique_ptr<TermiosLine> line;
};

TEST_F(TermiosLineTest, DataBothWaysIncludingIacAndNul) {
  const Bytes out = {'A', 0xFF, 0x00, 0x0D, 0x0A, 0x11, 0x13, 0x1A, 0xFF, 'z'};
  for (std::uint8_t b : out) line->Write(b);
  line->FlushOutput();
  EXPECT_EQ(pty.Receive(out.size()), out);

  const Bytes in = {0xFF, 0x00, 0x0D, 0x03, 0x7F, 0x11, 'q'};
  pty.Send(in);
  ASSERT_TRUE(AwaitDataReady());
  Bytes got;
  while (got.size() < in.size()) {
    auto byte = line->Read();
    ASSERT_TRUE(byte.has_value());
    got.push_back(*byte);
  }
  EXPECT_EQ(got, in);
}

TEST_F(TermiosLineTest, RawEightN1WhileOpenAndTheOriginalBackAfter) {
  line.reset();
  PtyPair fresh;
  ASSERT_TRUE(fresh.Ready());
  const termios before = fresh.Settings();
  std::string error;
  auto opened = TermiosLine::Open(fresh.SlavePath(), error);
  ASSERT_NE(opened, nullptr) << error;

  const termios during = fresh.Settings();
  EXPECT_EQ(during.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
  EXPECT_EQ(during.c_iflag & (ICRNL | IXON | IXOFF | ISTRIP), 0u);
  EXPECT_EQ(during.c_oflag & OPOST, 0u);
  EXPECT_EQ(during.c_cflag & (CSIZE | PARENB | CSTOPB | CLOCAL), tcflag_t(CS8 | CLOCAL));
  EXPECT_EQ(cfgetospeed(&during), cfgetospeed(&before));  // the rate stays until set

  opened.reset();
  const termios after = fresh.Settings();
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(after.c_cflag, before.c_cflag);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(cfgetospeed(&after), cfgetospeed(&before));
}

TEST_F(TermiosLineTest, SetsTheRateGivenAndKeepsItsOwnForOnesTermiosLacks) {
  EXPECT_TRUE(line->SetRate(2400));
  termios now = pty.Settings();
  EXPECT_EQ(cfgetospeed(&now), speed_t(B2400));
  EXPECT_TRUE(line->SetRate(115200));
  now = pty.Settings();
  EXPECT_EQ(cfgetospeed(&now), speed_t(B115200));
  EXPECT_EQ(cfgetispeed(&now), speed_t(B115200));
  EXPECT_FALSE(line->SetRate(14400));
  now = pty.Settings();
  EXPECT_EQ(cfgetospeed(&now), speed_t(B115200));
}

TEST_F(TermiosLineTest, APtyIsANullModemCable) {
  EXPECT_FALSE(line->HasModemLines());
  EXPECT_EQ(line->Status(), kStatusAlwaysSet | kStatusCarrier | kStatusRoom | kStatusOutputEmpty);
  line->SetDtr(false);
  EXPECT_NE(line->Status() & kStatusCarrier, 0);
  line->SetDtr(true);
  EXPECT_NE(line->Status() & kStatusCarrier, 0);
}

TEST_F(TermiosLineTest, BufferGoesOutWhenTheProgramWaitsNeverForAStatusAsk) {
  for (std::uint8_t b : Bytes{'a', 'b', 'c'}) {
    line->Status();  // a channel asks before each byte
    line->Write(b);
  }
  // However often the status is asked (a hook's carrier watch at every
  // colour code), nothing is written until the program waits.
  for (int ask = 0; ask < 10; ++ask) line->Status();
  EXPECT_FALSE(pty.MasterHasInput());
  EXPECT_EQ(line->Counters().writeCalls, 0u);
  line->FlushOutput();  // what the waiter does before it sleeps
  EXPECT_EQ(pty.Receive(3), (Bytes{'a', 'b', 'c'}));

  // A full buffer goes out by itself, in one write.
  const LineCounters before = line->Counters();
  for (std::size_t i = 0; i < kTxBufferSize; ++i) {
    line->Status();
    line->Write(static_cast<std::uint8_t>(i));
  }
  EXPECT_EQ(pty.Receive(kTxBufferSize).size(), kTxBufferSize);
  EXPECT_EQ(line->Counters().writeCalls - before.writeCalls, 1u);
}

TEST_F(TermiosLineTest, PurgeInputDropsWhatWasNotRead) {
  pty.Send({'x', 'y', 'z'});
  ASSERT_TRUE(AwaitDataReady());
  line->PurgeInput();
  EXPECT_EQ(line->Status() & kStatusDataReady, 0);
  pty.Send({'k'});
  ASSERT_TRUE(AwaitDataReady());
  EXPECT_EQ(line->Read(), std::optional<std::uint8_t>('k'));
}

TEST_F(TermiosLineTest, ALineThatIsGoneLosesCarrierAndNeverHangs) {
  line->Write('a');
  pty.CloseMaster();
  EXPECT_EQ(line->Read(), std::nullopt);
  const std::uint16_t status = line->Status();
  EXPECT_EQ(status & kStatusCarrier, 0);
  EXPECT_EQ(status & (kStatusRoom | kStatusOutputEmpty), kStatusRoom | kStatusOutputEmpty);
  line->Write('b');  // dropped
  line->AwaitOutput(10);
}

// A pty's hang-up needs no asking: a sleep on the line wakes for it at once
// (POLLHUP), and the line, told so, reads it as gone.
TEST_F(TermiosLineTest, AHangUpWakesASleepOnTheLineAndIsSeenAsGone) {
  EXPECT_NE(line->Status() & kStatusCarrier, 0);
  pty.CloseMaster();
  std::vector<pollfd> fds;
  line->AddPollDescriptors(fds);
  ASSERT_EQ(fds.size(), 1u);
  EXPECT_EQ(::poll(fds.data(), fds.size(), kGenerousMs), 1);
  EXPECT_NE(fds[0].revents & POLLHUP, 0);
  line->Woken(fds, std::chrono::steady_clock::now());
  EXPECT_TRUE(line->Gone());
  EXPECT_EQ(line->Status() & kStatusCarrier, 0);
}

// What a wake brought tells the waiter whether it was progress: bytes and a
// hang-up are, a wake that found nothing is not.
TEST_F(TermiosLineTest, AWakeSaysWhetherItTookAnythingIn) {
  std::vector<pollfd> fds;
  line->AddPollDescriptors(fds);
  ASSERT_EQ(fds.size(), 1u);
  EXPECT_FALSE(line->Woken(fds, std::chrono::steady_clock::now()));  // revents 0
  pty.Send({'4', '9'});
  EXPECT_EQ(::poll(fds.data(), fds.size(), kGenerousMs), 1);
  EXPECT_TRUE(line->Woken(fds, std::chrono::steady_clock::now()));
  EXPECT_FALSE(line->Woken(fds, std::chrono::steady_clock::now()));  // the system had no more
  pty.CloseMaster();
  EXPECT_EQ(::poll(fds.data(), fds.size(), kGenerousMs), 1);
  EXPECT_TRUE(line->Woken(fds, std::chrono::steady_clock::now()));
  EXPECT_TRUE(line->Gone());
}

TEST_F(TermiosLineTest, ReadOfALineThatNeverSendsGivesUpOnACaughtSignal) {
  CaughtSignal signal(SIGTERM);  // caught before the read sleeps: no EINTR to wake it
  EXPECT_EQ(line->Read(), std::nullopt);
  EXPECT_FALSE(line->Gone());
}

TEST_F(TermiosLineTest, OutputHeldByFlowControlIsItsBacklog) {
  ASSERT_TRUE(line->SetRate(2400));
  pty.StopOutput();
  for (std::uint8_t b : Bytes{'h', 'e', 'l', 'd'}) line->Write(b);
  line->FlushOutput();
  EXPECT_EQ(line->QueuedOutput(), 4u);
  EXPECT_EQ(line->Rate(), 2400u);
  EXPECT_EQ(line->Status() & kStatusOutputEmpty, 0);
  line->PurgeOutput();
  EXPECT_EQ(line->QueuedOutput(), 0u);
}

TEST_F(TermiosLineTest, AFloodReadSlowerThanItComesKeepsTheReceiveBufferBounded) {
  // 4 MiB that the program reads half of at a time, so unread bytes always
  // wait when more arrives; the buffer's space must stay what it was.
  constexpr std::size_t kFlood = 4 * 1024 * 1024;
  const std::size_t capacity = line->ReceiveCapacity();
  std::size_t sent = 0;
  std::size_t read = 0;
  std::size_t largest = capacity;
  std::uint8_t expected = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (read < kFlood && std::chrono::steady_clock::now() < deadline) {
    if (sent < kFlood) sent += pty.SendSome(kFlood - sent, static_cast<std::uint8_t>(sent));
    line->Status();  // takes in what its last sleep found
    std::size_t take = sent < kFlood ? line->Unread() / 2 : line->Unread();
    if (take == 0) {
      std::vector<pollfd> fds;
      line->AddPollDescriptors(fds);
      ::poll(fds.data(), fds.size(), 10);
    }
    for (; take > 0; --take, ++read) ASSERT_EQ(line->Read(), std::optional<std::uint8_t>(expected++));
    largest = std::max(largest, line->ReceiveCapacity());
  }
  EXPECT_EQ(read, kFlood);
  EXPECT_EQ(largest, capacity);
}

TEST(TermiosLineOpen, SaysWhyADeviceCannotBeOpened) {
  std::string error;
  EXPECT_EQ(TermiosLine::Open("/nonexistent/ttyS9", error), nullptr);
  EXPECT_EQ(error, "No such file or directory");
  EXPECT_EQ(TermiosLine::Open("/dev/null", error), nullptr);
  EXPECT_NE(error.find("not a serial device"), std::string::npos) << error;
}

}  // namespace
}  // namespace torvik
