// modemsim_process.h - the built modemsim run for a test: started with its
// standard output on a pipe, its ports read from its first lines, its event
// lines waited for under generous limits, and a raw loopback client for
// bytes that the verifier's own line would never send.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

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
  explicit ModemsimProcess(const std::vector<std::string>& args) {
    std::string program = std::string(TORVIK_BIN_DIR) + "/modemsim";
    std::vector<std::string> copies = args;
    std::vector<char*> argv{program.data()};
    for (std::string& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    output_ = out[0];
  }
  ~ModemsimProcess() {
    if (pid_ > 0 && !ended_) {
      ::kill(pid_, SIGKILL);
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
    if (output_ >= 0) ::close(output_);
  }
  ModemsimProcess(const ModemsimProcess&) = delete;
  ModemsimProcess& operator=(const ModemsimProcess&) = delete;

  // The port of the modem ("modem on rfc2217://127.0.0.1:PORT") or of the
  // caller's terminal ("caller's terminal on 127.0.0.1:PORT"); 0 if none came.
  int ModemPort() { return PortAfter("modem on rfc2217://127.0.0.1:"); }
  int CallerPort() { return PortAfter("caller's terminal on 127.0.0.1:"); }
  std::string Url() { return "rfc2217://127.0.0.1:" + std::to_string(ModemPort()); }

  bool WaitFor(std::string_view text, int timeoutMs = kModemsimGenerousMs) {
    const auto deadline = DeadlineIn(timeoutMs);
    while (output_text_.find(text, searched_) == std::string::npos) {
      if (!ReadSome(deadline)) return false;
    }
    searched_ = output_text_.find(text, searched_) + text.size();
    return true;
  }
  const std::string& Output() const { return output_text_; }
  void Signal(int signal) { ::kill(pid_, signal); }

  // The exit code, or -1 when it did not end within the limit.
  int WaitExit(int timeoutMs = kModemsimGenerousMs) {
    const auto deadline = DeadlineIn(timeoutMs);
    while (ReadSome(deadline)) {
    }
    int status = 0;
    while (::waitpid(pid_, &status, WNOHANG) != pid_) {
      if (MillisecondsLeft(deadline) == 0) return -1;
      pollfd none{-1, 0, 0};
      ::poll(&none, 0, 10);  // the output has closed: the exit is a moment away
    }
    ended_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  int PortAfter(std::string_view prefix) {
    const auto deadline = DeadlineIn(kModemsimGenerousMs);
    for (;;) {
      const std::size_t at = output_text_.find(prefix);
      if (at != std::string::npos) {
        const std::size_t end = output_text_.find_first_not_of("0123456789", at + prefix.size());
        if (end != std::string::npos) return std::stoi(output_text_.substr(at + prefix.size(), end - at - prefix.size()));
      }
      if (!ReadSome(deadline)) return 0;
    }
  }
  // False once the output has closed or the deadline passed.
  bool ReadSome(std::chrono::steady_clock::time_point deadline) {
    pollfd fd{output_, POLLIN, 0};
    if (::poll(&fd, 1, MillisecondsLeft(deadline)) <= 0) return false;
    char block[4096];
    const ssize_t got = ::read(output_, block, sizeof block);
    if (got <= 0) return false;
    output_text_.append(block, static_cast<std::size_t>(got));
    return true;
  }

  pid_t pid_ = -1;
  int output_ = -1;
  bool ended_ = false;
  std::string output_text_;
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
