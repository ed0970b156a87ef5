// test_tools_run.h - running a built program in a directory of its own, with
// its standard output captured, for the end-to-end tests: the screen-file
// tools, trkuser, trkcheck, modemsim, and torvik without a terminal.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace torvik::tools_e2e {

inline constexpr int kGenerousMs = 30000;  // a loaded machine is slow, never this slow

struct ToolRun {
  std::string output;      // standard output, byte for byte
  int exitCode = -1;       // the exit status, or 128 + the signal that ended it
  bool signalled = false;  // ended by a signal rather than by exiting
  bool timedOut = false;   // still running at the deadline, and then killed
};

// How a tool is started, besides its arguments and directory.
struct ToolStart {
  int fileSizeBlocks = 0;                     // > 0: under "ulimit -f" of that many 512-byte blocks
  bool errorsInOutput = false;                // its standard error read back with its output
  std::string errorFile = {};                 // else, when not empty, its standard error written to this file
  std::vector<std::string> environment = {};  // NAME=VALUE settings over the test's own
};

// A built tool running with its standard output in a pipe that the test reads.
class ToolProcess {
 public:
  // Starts TORVIK_BIN_DIR/<program> with `arguments` in `directory`, standard
  // input from /dev/null. A file-size limit is set by the shell that then
  // becomes the tool.
  ToolProcess(const std::string& program, const std::vector<std::string>& arguments, const std::string& directory,
              ToolStart start = {}) {
    std::string path = std::string(TORVIK_BIN_DIR) + "/" + program;
    std::vector<std::string> command;
    if (start.fileSizeBlocks > 0) {
      command = {"/bin/sh", "-c", "ulimit -f " + std::to_string(start.fileSizeBlocks) + " && exec \"$0\" \"$@\""};
    }
    command.push_back(path);
    command.insert(command.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& a : command) argv.push_back(a.data());
    argv.push_back(nullptr);

    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    if (start.errorsInOutput) {
      posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
    } else if (!start.errorFile.empty()) {
      posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, start.errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                       0600);
    }
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
    std::vector<std::string> settings;
    for (char** at = environ; *at != nullptr; ++at) {
      const std::string setting = *at;
      const bool replaced =
          std::any_of(start.environment.begin(), start.environment.end(), [&](const std::string& own) {
            return setting.substr(0, setting.find('=') + 1) == own.substr(0, own.find('=') + 1);
          });
      if (!replaced) settings.push_back(setting);
    }
    settings.insert(settings.end(), start.environment.begin(), start.environment.end());
    std::vector<char*> envp;
    for (std::string& setting : settings) envp.push_back(setting.data());
    envp.push_back(nullptr);
    int spawned = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    if (spawned != 0) {
      close(pipeFds[0]);
      throw std::runtime_error("cannot start " + path);
    }
    fd_ = pipeFds[0];
  }
  ~ToolProcess() {
    if (pid_ > 0) Finish(0);
    if (fd_ >= 0) close(fd_);
  }
  ToolProcess(const ToolProcess&) = delete;
  ToolProcess& operator=(const ToolProcess&) = delete;

  // Reads until `text` has appeared in the output (at or after position
  // `from`); false at the end of the output or at the deadline.
  bool WaitFor(std::string_view text, int timeoutMs = kGenerousMs) { return WaitFor(0, text, timeoutMs); }
  bool WaitFor(std::size_t from, std::string_view text, int timeoutMs = kGenerousMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (run_.output.find(text, from) == std::string::npos) {
      if (!ReadSome(deadline)) return run_.output.find(text, from) != std::string::npos;
    }
    return true;
  }
  const std::string& Output() const { return run_.output; }
  void Signal(int signalNumber) {
    if (pid_ > 0) kill(pid_, signalNumber);
  }

  // Reads to the end of the output and waits for the exit; a tool still
  // running at the deadline is killed and reported as timed out.
  ToolRun Finish(int timeoutMs = kGenerousMs) {
    if (pid_ <= 0) return run_;  // finished before
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (ReadSome(deadline)) {
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      run_.timedOut = true;
      kill(pid_, SIGKILL);
    }
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    run_.signalled = WIFSIGNALED(status);
    run_.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run_;
  }

 private:
  // False once the output has ended or the deadline has passed.
  bool ReadSome(std::chrono::steady_clock::time_point deadline) {
    for (;;) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd ready{fd_, POLLIN, 0};
      int polled = poll(&ready, 1, static_cast<int>(left.count()));
      if (polled < 0 && errno == EINTR) continue;
      if (polled <= 0) return false;
      char block[4096];
      ssize_t count = read(fd_, block, sizeof block);
      if (count < 0 && errno == EINTR) continue;
      if (count <= 0) return false;
      run_.output.append(block, static_cast<std::size_t>(count));
      return true;
    }
  }

  pid_t pid_ = -1;
  int fd_ = -1;
  ToolRun run_;
};

// Runs a tool to its end (see ToolProcess).
inline ToolRun RunTool(const std::string& program, const std::vector<std::string>& arguments,
                       const std::string& directory, ToolStart start = {}) {
  return ToolProcess(program, arguments, directory, start).Finish();
}

// A fresh temporary directory, removed with everything in it at the end.
class TempDirectory {
 public:
  TempDirectory() {
    char pattern[] = "/tmp/torvik-tools-XXXXXX";
    if (mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp");
    path_ = pattern;
  }
  ~TempDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& relative) const { return path_ + "/" + relative; }

  void Write(const std::string& relative, const std::string& bytes) const {
    std::filesystem::path file = std::filesystem::path(path_) / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
  }
  std::string Read(const std::string& relative) const {
    std::ifstream in(std::filesystem::path(path_) / relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Every name in the directory, the hidden ones too, in byte order.
  std::vector<std::string> Names(const std::string& relative = ".") const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(path_) / relative)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  bool Exists(const std::string& relative) const {
    return std::filesystem::exists(std::filesystem::symlink_status(std::filesystem::path(path_) / relative));
  }

 private:
  std::string path_;
};

}  // namespace torvik::tools_e2e
