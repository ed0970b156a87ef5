// rfc2217_write_sizes - how many bytes one send() system call moves when a
// 64 KiB screen goes out over an RFC 2217 line, byte by byte through the
// Fossil calls as the channels send it. Goal: at least 512.
//
// A loopback server in a second thread takes everything the line sends; the
// line counts its own send() calls.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/serial/fossil.h"
#include "platform/serial/line_driver.h"

namespace {

constexpr std::size_t kScreenBytes = 64 * 1024;
constexpr double kGoalBytesPerWrite = 512;

// Accepts one connection and reads until it closes; gives the byte count.
class SinkServer {
 public:
  SinkServer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 1);
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] {
      const int connection = ::accept(listener_, nullptr, nullptr);
      std::uint8_t block[65536];
      ssize_t n;
      while ((n = ::recv(connection, block, sizeof block, 0)) > 0) received_ += static_cast<std::size_t>(n);
      ::close(connection);
    });
  }
  ~SinkServer() {
    if (thread_.joinable()) thread_.join();
    ::close(listener_);
  }
  std::string Url() const { return "rfc2217://127.0.0.1:" + std::to_string(port_); }
  std::size_t WaitForEnd() {
    thread_.join();
    return received_;
  }

 private:
  int listener_ = -1;
  int port_ = 0;
  std::size_t received_ = 0;
  std::thread thread_;
};

// A screen as the verifier sends one: text lines with colour sequences and
// CP437 box characters (no 0xFF, so every byte is one byte on the wire).
std::vector<std::uint8_t> Screen() {
  std::vector<std::uint8_t> screen;
  const std::string line = "\x1b[1;33m\xc9\xcd\xcd\xcd\xbb Verification \x1b[0;37mcall-back line of the board\r\n";
  while (screen.size() < kScreenBytes) {
    for (char c : line) {
      if (screen.size() < kScreenBytes) screen.push_back(static_cast<std::uint8_t>(c));
    }
  }
  return screen;
}

struct Result {
  torvik::LineCounters counters;
  std::size_t received = 0;
  double seconds = 0;
};

// explicitStatus: FossilStatus before every FossilSend, as a channel that
// checks for room itself does; otherwise FossilSend alone (it asks for room).
Result SendScreen(bool explicitStatus) {
  SinkServer server;
  ::setenv("TORVIK_COM1", server.Url().c_str(), 1);
  torvik::LineDriver driver;
  torvik::ScopedFossilDriver scope(&driver);
  Result result;
  if (!torvik::FossilOpen(0)) {
    std::fprintf(stderr, "cannot open the line: %s\n", driver.LastError().c_str());
    std::exit(1);
  }
  const torvik::LineCounters opening = driver.LineOf(0)->Counters();
  const auto screen = Screen();
  const auto start = std::chrono::steady_clock::now();
  for (std::uint8_t byte : screen) {
    if (explicitStatus) torvik::FossilStatus(0);
    torvik::FossilSend(0, byte);
  }
  torvik::FossilDrainOutput(0);
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const torvik::LineCounters total = driver.LineOf(0)->Counters();
  result.counters.writeCalls = total.writeCalls - opening.writeCalls;
  result.counters.bytesWritten = total.bytesWritten - opening.bytesWritten;
  torvik::FossilClose(0);
  result.received = server.WaitForEnd();
  return result;
}

}  // namespace

int main() {
  bool met = true;
  for (bool explicitStatus : {true, false}) {
    const Result r = SendScreen(explicitStatus);
    const double perWrite = r.counters.writeCalls > 0 ? static_cast<double>(r.counters.bytesWritten) /
                                                            static_cast<double>(r.counters.writeCalls)
                                                      : 0;
    std::printf("%-28s %6zu bytes, %4llu send() calls, %8.1f bytes per call (goal >= %.0f), %.3f s, server got %zu\n",
                explicitStatus ? "FossilStatus + FossilSend:" : "FossilSend alone:", kScreenBytes,
                static_cast<unsigned long long>(r.counters.writeCalls), perWrite, kGoalBytesPerWrite, r.seconds,
                r.received);
    if (perWrite < kGoalBytesPerWrite) met = false;
  }
  std::printf("goal %s\n", met ? "met" : "NOT met");
  return met ? 0 : 1;
}
