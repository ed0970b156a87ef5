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
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/serial/fossil.h"
#include "platform/serial/line_driver.h"
#include "platform/serial/rfc2217_line.h"

namespace torvik {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

constexpr char kSer2net[] = "/usr/sbin/ser2net";
constexpr auto kGenerous = std::chrono::seconds(10);
constexpr std::uint16_t kPort = 0;  // -P1

// The port of a socket that process pid listens on at 127.0.0.1, or 0. The
// kernel's table of TCP sockets names each by inode; the process's
// descriptors say which inodes are its own. Read from /proc so that no probe
// connection takes ser2net's one connection.
int ListeningPortOf(pid_t pid) {
  std::set<std::string> inodes;
  const std::string fdDir = "/proc/" + std::to_string(pid) + "/fd";
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(fdDir, ignored)) {
    const std::string target = std::filesystem::read_symlink(entry.path(), ignored).string();
    if (target.starts_with("socket:[") && target.ends_with("]")) inodes.insert(target.substr(8, target.size() - 9));
  }
  std::ifstream table("/proc/net/tcp");
  std::string line;
  std::getline(table, line);  // the heading
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
    fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
    constexpr std::string_view kLoopback = "0100007F:";
    constexpr std::string_view kListen = "0A";
    if (state == kListen && local.starts_with(kLoopback) && inodes.count(inode) != 0) {
      return std::stoi(local.substr(kLoopback.size()), nullptr, 16);
    }
  }
  return 0;
}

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
    if (::access(kSer2net, X_OK) != 0) GTEST_SKIP() << kSer2net << " is not installed (Debian package ser2net)";
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(grantpt(master_), 0);
    ASSERT_EQ(unlockpt(master_), 0);
    const std::string slave = ptsname(master_);
    observer_ = ::open(slave.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(observer_, 0);

    char dir[] = "/tmp/torvik-ser2net-XXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    dir_ = dir;
    const std::string config = dir_ + "/ser2net.yaml";
    std::ofstream(config) << "connection: &line\n"
                          << "  accepter: telnet(rfc2217),tcp,127.0.0.1,0\n"
                          << "  connector: serialdev," << slave << ",9600n81,local\n";
    const std::string pidFile = dir_ + "/ser2net.pid";
    const std::string log = dir_ + "/ser2net.log";
    server_ = ::fork();
    ASSERT_GE(server_, 0);
    if (server_ == 0) {
      const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ::dup2(out, STDOUT_FILENO);
      ::dup2(out, STDERR_FILENO);
      ::execl(kSer2net, kSer2net, "-n", "-u", "-P", pidFile.c_str(), "-c", config.c_str(), nullptr);
      ::_exit(127);
    }
    // ser2net listens on a port of the kernel's choosing; its socket says which.
    ASSERT_TRUE(WaitFor([this] { return (port_ = ListeningPortOf(server_)) != 0; })) << "ser2net did not listen";
  }

  void TearDown() override {
    InstallFossilDriver(nullptr);
    driver_.reset();
    ::unsetenv("TORVIK_COM1");
    if (server_ > 0) {
      ::kill(server_, SIGTERM);
      int status = 0;
      if (!WaitFor([&] { return ::waitpid(server_, &status, WNOHANG) == server_; })) {
        ::kill(server_, SIGKILL);
        ::waitpid(server_, &status, 0);
      }
    }
    if (observer_ >= 0) ::close(observer_);
    if (master_ >= 0) ::close(master_);
    if (!dir_.empty()) {
      for (const char* file : {"/ser2net.yaml", "/ser2net.pid", "/ser2net.log"}) ::unlink((dir_ + file).c_str());
      ::rmdir(dir_.c_str());
    }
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
  pid_t server_ = -1;
  std::string dir_;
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
