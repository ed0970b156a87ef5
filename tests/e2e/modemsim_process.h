// modemsim_process.h - the built modemsim run for a test: started with its
// standard output and error on a pipe, its ports read from its first lines,
// its event lines waited for under generous limits, and a raw loopback client
// for bytes that the verifier's own line would never send.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "test_tools_run.h"

namespace torvik::e2e {

inline constexpr int kModemsimGenerousMs = 20000;

inline int MillisecondsLeft(std::chrono::steady_clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

inline std::chrono::steady_clock::time_point DeadlineIn(int ms) {
  return std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
}

class ModemsimProcess {
 public:
  explicit ModemsimProcess(const std::vector<std::string>& args)
      : tool_("modemsim", args, ".", {.errorsInOutput = true}) {}

  // The port of the modem ("modem on rfc2217://127.0.0.1:PORT") or of the
  // caller's terminal ("caller's terminal on 127.0.0.1:PORT"); 0 if none came.
  int ModemPort() { return PortAfter("modem on rfc2217://127.0.0.1:"); }
  int CallerPort() { return PortAfter("caller's terminal on 127.0.0.1:"); }
  std::string Url() { return "rfc2217://127.0.0.1:" + std::to_string(ModemPort()); }

  // Waits until the text has appeared after what earlier waits found.
  bool WaitFor(std::string_view text, int timeoutMs = kModemsimGenerousMs) {
    if (!tool_.WaitFor(searched_, text, timeoutMs)) return false;
    searched_ = tool_.Output().find(text, searched_) + text.size();
    return true;
  }
  const std::string& Output() const { return tool_.Output(); }
  void Signal(int signal) { tool_.Signal(signal); }

  // The exit code, or -1 when it did not exit within the limit.
  int WaitExit(int timeoutMs = kModemsimGenerousMs) {
    const tools_e2e::ToolRun run = tool_.Finish(timeoutMs);
    return run.timedOut || run.signalled ? -1 : run.exitCode;
  }

 private:
  int PortAfter(std::string_view prefix) {
    if (!tool_.WaitFor(prefix, kModemsimGenerousMs)) return 0;
    const std::size_t digits = tool_.Output().find(prefix) + prefix.size();
    if (!tool_.WaitFor(digits, "\n", kModemsimGenerousMs)) return 0;
    return std::atoi(tool_.Output().c_str() + digits);
  }

  tools_e2e::ToolProcess tool_;
  std::size_t searched_ = 0;
};

// A plain TCP client on loopback: raw bytes out, what arrives read back.
class RawClient {
 public:
  explicit RawClient(int port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  ~RawClient() { Close(); }
  RawClient(const RawClient&) = delete;
  RawClient& operator=(const RawClient&) = delete;

  bool Connected() const { return fd_ >= 0; }
  void Send(std::string_view bytes) { (void)!::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  // Waits until the text has arrived after what earlier waits found.
  bool WaitFor(std::string_view text, int timeoutMs = kModemsimGenerousMs) {
    const auto deadline = DeadlineIn(timeoutMs);
    while (received_.find(text, searched_) == std::string::npos) {
      if (!ReadSome(deadline)) return false;
    }
    searched_ = received_.find(text, searched_) + text.size();
    return true;
  }
  // Reads until the other end closes; false if it stays open past the limit.
  bool WaitClosed(int timeoutMs = kModemsimGenerousMs) {
    const auto deadline = DeadlineIn(timeoutMs);
    while (ReadSome(deadline)) {
    }
    return closed_;
  }
  const std::string& Received() const { return received_; }
  // Sends `block` over and over, reading nothing, until the other end has
  // taken nothing for quietMs or `limit` bytes have gone; the bytes sent.
  std::size_t FloodUnread(std::string_view block, std::size_t limit, int quietMs) {
    std::size_t sent = 0;
    while (sent < limit) {
      pollfd fd{fd_, POLLOUT, 0};
      if (::poll(&fd, 1, quietMs) <= 0) break;
      const ssize_t put = ::send(fd_, block.data(), block.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      if (put < 0 && errno != EAGAIN && errno != EINTR) break;
      if (put > 0) sent += static_cast<std::size_t>(put);
    }
    return sent;
  }

 private:
  bool ReadSome(std::chrono::steady_clock::time_point deadline) {
    if (fd_ < 0 || closed_) return false;
    pollfd fd{fd_, POLLIN, 0};
    if (::poll(&fd, 1, MillisecondsLeft(deadline)) <= 0) return false;
    char block[4096];
    const ssize_t got = ::recv(fd_, block, sizeof block, 0);
    if (got <= 0) {
      closed_ = true;
      return false;
    }
    received_.append(block, static_cast<std::size_t>(got));
    return true;
  }

  int fd_ = -1;
  bool closed_ = false;
  std::string received_;
  std::size_t searched_ = 0;
};

}  // namespace torvik::e2e
