// ser2net_process.h - Debian's ser2net serving one device as an RFC 2217
// port on 127.0.0.1, for the tests and benchmarks that run a line through a
// real terminal server: started on a port of the kernel's choosing, found from
// /proc (a probe connection would take its one connection), stopped with
// SIGTERM at the end (SIGKILL if it has not gone within the limit). Waits are for events under generous limits.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>

namespace torvik::e2e {

inline constexpr char kSer2net[] = "/usr/sbin/ser2net";
// Generous: a loaded machine may be slow to start or stop it.
inline constexpr auto kStopLimit = std::chrono::seconds(10);

// The port of a socket that process pid listens on at 127.0.0.1, or 0. The
// kernel's table of TCP sockets names each by inode; the process's
// descriptors say which inodes are its own.
inline int ListeningPortOf(pid_t pid) {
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

class Ser2netProcess {
 public:
  // Serves device (a pty's slave) at 9600 8N1 without modem lines.
  explicit Ser2netProcess(const std::string& device) {
    if (::access(kSer2net, X_OK) != 0) return;
    char dir[] = "/tmp/torvik-ser2net-XXXXXX";
    if (::mkdtemp(dir) == nullptr) return;
    dir_ = dir;
    std::ofstream(dir_ + "/ser2net.yaml") << "connection: &line\n"
                                          << "  accepter: telnet(rfc2217),tcp,127.0.0.1,0\n"
                                          << "  connector: serialdev," << device << ",9600n81,local\n";
    const std::string config = dir_ + "/ser2net.yaml";
    const std::string pidFile = dir_ + "/ser2net.pid";
    const std::string log = dir_ + "/ser2net.log";
    pid_ = ::fork();
    if (pid_ == 0) {
      const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ::dup2(out, STDOUT_FILENO);
      ::dup2(out, STDERR_FILENO);
      ::execl(kSer2net, kSer2net, "-n", "-u", "-P", pidFile.c_str(), "-c", config.c_str(), nullptr);
      ::_exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (pid_ > 0 && (port_ = ListeningPortOf(pid_)) == 0 && std::chrono::steady_clock::now() < deadline) {
      ::poll(nullptr, 0, 5);
    }
  }
  ~Ser2netProcess() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      int status = 0;
      const auto deadline = std::chrono::steady_clock::now() + kStopLimit;
      while (::waitpid(pid_, &status, WNOHANG) != pid_) {
        if (std::chrono::steady_clock::now() >= deadline) {
          ::kill(pid_, SIGKILL);
          ::waitpid(pid_, &status, 0);
          break;
        }
        ::poll(nullptr, 0, 5);
      }
    }
    if (!dir_.empty()) {
      std::error_code ignored;
      std::filesystem::remove_all(dir_, ignored);
    }
  }
  Ser2netProcess(const Ser2netProcess&) = delete;
  Ser2netProcess& operator=(const Ser2netProcess&) = delete;

  // 0 when ser2net is not installed or did not listen.
  int Port() const { return port_; }
  std::string Url() const { return "rfc2217://127.0.0.1:" + std::to_string(port_); }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
  std::string dir_;
};

}  // namespace torvik::e2e
