// The RFC 2217 client against Debian's ser2net, which serves one end of a pty
// pair through an RFC 2217 accepter; the test holds the other end (the modem).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/ser2net_process.h"
#include "platform/serial/fossil.h"
#include "platform/serial/line_driver.h"
#include "platform/serial/rfc2217_line.h"

namespace torvik {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

constexpr auto kGenerous = std::chrono::seconds(10);
constexpr std::uint16_t kPort = 0;  // -P1

bool WaitFor(const std::function<bool()>& done) {
  const auto deadline = Clock::now() + kGenerous;
  while (Clock::now() < deadline) {
    if (done()) return true;
    ::poll(nullptr, 0, 20);
  }
  return done();
}

class Ser2netLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::access(e2e::kSer2net, X_OK) != 0)
      GTEST_SKIP() << e2e::kSer2net << " is not installed (Debian package ser2net)";
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(grantpt(master_), 0);
    ASSERT_EQ(unlockpt(master_), 0);
    const std::string slave = ptsname(master_);
    observer_ = ::open(slave.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(observer_, 0);

    // ser2net listens on a port of the kernel's choosing; its socket says which.
    server_.emplace(slave);
    port_ = server_->Port();
    ASSERT_NE(port_, 0) << "ser2net did not listen";
  }

  void TearDown() override {
    InstallFossilDriver(nullptr);
    driver_.reset();
    ::unsetenv("TORVIK_COM1");
    server_.reset();
    if (observer_ >= 0) ::close(observer_);
    if (master_ >= 0) ::close(master_);
  }

  // Opens -P1 on ser2net's port; suffix is added to the line's name.
  void OpenLine(const std::string& suffix) {
    const std::string name = "rfc2217://127.0.0.1:" + std::to_string(port_) + suffix;
    ::setenv("TORVIK_COM1", name.c_str(), 1);
    driver_ = std::make_unique<LineDriver>();
    InstallFossilDriver(driver_.get());
    ASSERT_TRUE(FossilOpen(kPort)) << driver_->LastError();
  }

  // Polls the status as a waiting program does, sleeping on the line between asks.
  bool StatusBecomes(const std::function<bool(std::uint16_t)>& wanted) {
    return WaitFor([&] {
      if (wanted(FossilStatus(kPort))) return true;
      std::vector<pollfd> fds;
      driver_->AddPollDescriptors(fds);
      ::poll(fds.data(), fds.size(), 20);
      return false;
    });
  }
  bool DataReady() {
    return StatusBecomes([](std::uint16_t s) { return (s & kStatusDataReady) != 0; });
  }

  Bytes ModemReceives(std::size_t n) {
    Bytes got;
    WaitFor([&] {
      std::uint8_t block[256];
      const ssize_t r = ::read(master_, block, std::min(sizeof block, n - got.size()));
      if (r > 0) got.insert(got.end(), block, block + r);
      return got.size() >= n;
    });
    return got;
  }
  void ModemSends(const Bytes& bytes) {
    ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), ssize_t(bytes.size()));
  }
  speed_t DeviceSpeed() {
    termios t{};
    tcgetattr(observer_, &t);
    return cfgetospeed(&t);
  }
  void Send(const Bytes& bytes) {
    for (std::uint8_t b : bytes) FossilSend(kPort, b);
    FossilDrainOutput(kPort);
  }

  int master_ = -1;
  int observer_ = -1;
  int port_ = 0;
  std::optional<e2e::Ser2netProcess> server_;
  std::unique_ptr<LineDriver> driver_;
};

TEST_F(Ser2netLineTest, DataBothWaysIacIncluded) {
  OpenLine(",local");
  const Bytes out = {'a', 0xFF, 'b', 0x0D, 0x0A, 0x00, 0xFF, 0xFF, 0x01};
  Send(out);
  EXPECT_EQ(ModemReceives(out.size()), out);

  const Bytes in = {'x', 0xFF, 'y', 0x0D, 0x00, 'z', 0xFF};
  ModemSends(in);
  Bytes got;
  while (got.size() < in.size() && DataReady()) got.push_back(FossilReceive(kPort));
  EXPECT_EQ(got, in);
}

TEST_F(Ser2netLineTest, TheRateGoesToTheDevice) {
  OpenLine(",local");
  // ser2net opens the device, at its configured 9600, once the client is there.
  ASSERT_TRUE(WaitFor([this] { return DeviceSpeed() == B9600; }));
  FossilSetRate(kPort, 2400);
  EXPECT_TRUE(WaitFor([this] { return DeviceSpeed() == B2400; }));
  FossilSetRate(kPort, 38400);
  EXPECT_TRUE(WaitFor([this] { return DeviceSpeed() == B38400; }));
}

TEST_F(Ser2netLineTest, PurgeInputDropsWhatCameBefore) {
  OpenLine(",local");
  ModemSends({'R', 'I', 'N', 'G'});
  ASSERT_TRUE(DataReady());
  FossilPurgeInput(kPort);
  EXPECT_EQ(FossilStatus(kPort) & kStatusDataReady, 0);
  // ser2net acknowledges the purge once it has flushed the device: what the
  // modem sends after that must come through.
  auto* line = dynamic_cast<Rfc2217Line*>(driver_->LineOf(kPort));
  ASSERT_NE(line, nullptr);
  ASSERT_TRUE(StatusBecomes([line](std::uint16_t) { return line->AnswersTo(rfc2217::kPurgeData) > 0; }));
  EXPECT_EQ(FossilStatus(kPort) & kStatusDataReady, 0);
  ModemSends({'O', 'K'});
  ASSERT_TRUE(DataReady());
  EXPECT_EQ(FossilReceive(kPort), 'O');
}

TEST_F(Ser2netLineTest, TheUnansweredDtrChangeHoldsNothingUp) {
  OpenLine(",local");
  FossilSetDTR(kPort, false);
  FossilSetDTR(kPort, true);
  Send({'A', 'T', 'H', '0', 0x0D});
  EXPECT_EQ(ModemReceives(5), (Bytes{'A', 'T', 'H', '0', 0x0D}));
  EXPECT_NE(FossilStatus(kPort) & kStatusCarrier, 0);
}

TEST_F(Ser2netLineTest, APtyHasNoCarrierDetectUnlessTheLineIsNamedLocal) {
  // ser2net notifies a device without modem lines as DCD low.
  OpenLine("");
  EXPECT_TRUE(StatusBecomes([](std::uint16_t s) { return (s & kStatusCarrier) == 0; }));
  EXPECT_TRUE(LineHasCarrierWire(kPort));  // reported: a network port's carrier is the server's word
  FossilClose(kPort);
  OpenLine(",local");
  EXPECT_FALSE(LineHasCarrierWire(kPort));
}

}  // namespace
}  // namespace torvik
