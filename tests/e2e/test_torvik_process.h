// test_torvik_process.h - running the built torvik as a board does: in a
// temporary board tree, with a pty as the sysop's console and, for a remote
// start, a second pty standing in for the modem line (a null-modem: carrier
// present). Waits are for events (a text seen, the process ended) under
// generous limits; nothing sleeps a fixed time.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace torvik::e2e {

inline constexpr int kGenerousMs = 20000;

// A 460-byte Maximus user record with the fields the verifier reads; every
// other byte patterned, so a byte not carried back shows.
struct RecordFields {
  std::string name = "Pat Caller";
  std::uint16_t priv = 10;
  std::uint16_t minutes = 30;
  std::uint8_t emulation = 0;
  std::string phone = "613-555-1234";
};

inline std::string UserRecordBytes(const RecordFields& fields) {
  std::string bytes(460, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 7 + 3) & 0xFF);
  std::memcpy(bytes.data(), fields.name.data(), fields.name.size());
  bytes[fields.name.size()] = '\0';
  std::memcpy(bytes.data() + 93, fields.phone.data(), fields.phone.size());
  bytes[93 + fields.phone.size()] = '\0';
  bytes[110] = static_cast<char>(fields.minutes & 0xFF);
  bytes[111] = static_cast<char>(fields.minutes >> 8);
  bytes[133] = static_cast<char>(fields.emulation);
  bytes[404] = static_cast<char>(fields.priv & 0xFF);
  bytes[405] = static_cast<char>(fields.priv >> 8);
  return bytes;
}

class BoardTree {
 public:
  BoardTree() {
    std::string pattern = (std::filesystem::temp_directory_path() / "torvik-e2e-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    root_ = pattern;
    std::filesystem::create_directories(Path("max/torvik"));
  }
  ~BoardTree() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  BoardTree(const BoardTree&) = delete;
  BoardTree& operator=(const BoardTree&) = delete;

  const std::string& root() const { return root_; }
  std::string Path(std::string_view relative) const { return root_ + "/" + std::string(relative); }
  void Write(std::string_view relative, std::string_view bytes) const {
    std::filesystem::create_directories(std::filesystem::path(Path(relative)).parent_path());
    std::ofstream out(Path(relative), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  std::string Read(std::string_view relative) const {
    std::ifstream in(Path(relative), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  bool Exists(std::string_view relative) const { return std::filesystem::exists(Path(relative)); }

  // The usual configuration: TORVIK.CFG in the board's directory, the drop
  // file and lists under max/, the log in the current directory.
  void WriteConfig(const std::string& extra = "") const {
    Write("torvik.cfg",
          "; the board's call-back verifier\r\n"
          "LOCAL_AREA 613\r\n"
          "MAX_DIR " +
              Path("max/") +
              "\r\n"
              "TRK_DIR " +
              Path("max/torvik/") + "\r\n" + extra);
  }

 private:
  std::string root_;
};

// The sysop's side of a pty pair for the modem line; the verifier opens the slave.
class ModemPty {
 public:
  ModemPty() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) std::abort();
    slaveName_ = ::ptsname(master_);
    // Keeps the line alive (no hang-up) between the verifier's opens.
    keeper_ = ::open(slaveName_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios modes{};
    ::tcgetattr(keeper_, &modes);
    ::cfmakeraw(&modes);
    ::tcsetattr(keeper_, TCSANOW, &modes);
  }
  ~ModemPty() {
    if (keeper_ >= 0) ::close(keeper_);
    if (master_ >= 0) ::close(master_);
  }
  ModemPty(const ModemPty&) = delete;
  ModemPty& operator=(const ModemPty&) = delete;

  const std::string& SlaveName() const { return slaveName_; }
  void Send(std::string_view bytes) { (void)!::write(master_, bytes.data(), bytes.size()); }
  // Flow control held for good: the line takes no more of the verifier's output.
  void StopOutput() { ::tcflow(keeper_, TCOOFF); }
  // Everything the caller received so far (reads what is waiting, without blocking).
  const std::string& Received() {
    Drain(0);
    return received_;
  }
  bool WaitFor(std::string_view text, int timeoutMs = kGenerousMs) { return WaitFor(0, text, timeoutMs); }
  // The text received at or after position from (a prompt shown a second time).
  bool WaitFor(std::size_t from, std::string_view text, int timeoutMs = kGenerousMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (received_.find(text, from) == std::string::npos) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      Drain(static_cast<int>(left.count()));
    }
    return true;
  }

 private:
  void Drain(int timeoutMs) {
    pollfd fd{master_, POLLIN, 0};
    if (::poll(&fd, 1, timeoutMs) <= 0) return;
    char buffer[4096];
    ssize_t got = ::read(master_, buffer, sizeof buffer);
    if (got > 0) received_.append(buffer, static_cast<std::size_t>(got));
  }

  int master_ = -1;
  int keeper_ = -1;
  std::string slaveName_;
  std::string received_;
};

// The sysop's terminal, in cells.
struct ConsoleSize {
  unsigned short columns = 80;
  unsigned short rows = 25;
};

// torvik on a pty (80x25 unless given), started in a directory with extra
// environment, and with a file-size limit (ulimit -f, in bytes) when one is given.
class TorvikProcess {
 public:
  TorvikProcess(const std::string& directory, const std::vector<std::string>& args,
                const std::map<std::string, std::string>& environment = {}, rlim_t fileSizeLimit = RLIM_INFINITY,
                ConsoleSize console = {}) {
    winsize size{};
    size.ws_row = console.rows;
    size.ws_col = console.columns;
    pid_ = ::forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ < 0) std::abort();
    if (pid_ == 0) {
      if (::chdir(directory.c_str()) != 0) ::_exit(126);
      for (const auto& [name, value] : environment) ::setenv(name.c_str(), value.c_str(), 1);
      if (fileSizeLimit != RLIM_INFINITY) {
        rlimit limit{fileSizeLimit, fileSizeLimit};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(125);
      }
      std::string program = std::string(TORVIK_BIN_DIR) + "/torvik";
      std::vector<char*> argv;
      argv.push_back(program.data());
      std::vector<std::string> copies = args;
      for (std::string& a : copies) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv(program.c_str(), argv.data());
      ::_exit(127);
    }
  }
  ~TorvikProcess() {
    if (!ended_) {
      ::kill(pid_, SIGKILL);
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
    if (master_ >= 0) ::close(master_);
  }
  TorvikProcess(const TorvikProcess&) = delete;
  TorvikProcess& operator=(const TorvikProcess&) = delete;

  pid_t pid() const { return pid_; }
  void Send(std::string_view bytes) { (void)!::write(master_, bytes.data(), bytes.size()); }
  void Signal(int signal) { ::kill(pid_, signal); }
  const std::string& Output() const { return output_; }
  // The terminal resized, as a sysop drags its window: the kernel sends SIGWINCH.
  void Resize(ConsoleSize console) {
    winsize size{};
    size.ws_row = console.rows;
    size.ws_col = console.columns;
    ::ioctl(master_, TIOCSWINSZ, &size);
  }

  bool WaitFor(std::string_view text, int timeoutMs = kGenerousMs) { return WaitFor(0, text, timeoutMs); }
  // The text in the output at or after position from (a screen painted again).
  bool WaitFor(std::size_t from, std::string_view text, int timeoutMs = kGenerousMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (output_.find(text, from) == std::string::npos) {
      if (!ReadSome(deadline)) return output_.find(text, from) != std::string::npos;
    }
    return true;
  }

  // The exit code, or -1 when it did not end within the limit (or was killed).
  int WaitExit(int timeoutMs = kGenerousMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (ReadSome(deadline)) {
    }
    int status = 0;
    for (;;) {
      pid_t done = ::waitpid(pid_, &status, WNOHANG);
      if (done == pid_) break;
      if (std::chrono::steady_clock::now() > deadline) return -1;
      pollfd none{-1, 0, 0};
      ::poll(&none, 0, 10);  // the pty has closed: the exit is a moment away
    }
    ended_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  // False once the pty has closed (the process ended) or the deadline passed.
  bool ReadSome(std::chrono::steady_clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd fd{master_, POLLIN, 0};
    int ready = ::poll(&fd, 1, static_cast<int>(left.count()));
    if (ready <= 0) return false;
    char buffer[4096];
    ssize_t got = ::read(master_, buffer, sizeof buffer);
    if (got <= 0) return false;  // EIO: the last holder of the slave is gone
    output_.append(buffer, static_cast<std::size_t>(got));
    return true;
  }

  pid_t pid_ = -1;
  int master_ = -1;
  bool ended_ = false;
  std::string output_;
};

}  // namespace torvik::e2e
