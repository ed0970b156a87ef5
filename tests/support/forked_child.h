// forked_child.h - a child process of a test, killed and reaped when the test ends early.
#pragma once

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>

namespace torvik::testing {

// Held from fork() on, so no child is left paused behind a failed
// assertion, holding the test's output open.
class ForkedChild {
 public:
  explicit ForkedChild(pid_t pid) : pid_(pid) {}
  ~ForkedChild() {
    if (pid_ > 0) Kill();
  }
  ForkedChild(const ForkedChild&) = delete;
  ForkedChild& operator=(const ForkedChild&) = delete;
  // Its exit code, or -1 when a signal ended it.
  int Exit() {
    int status = 0;
    const bool reaped = ::waitpid(pid_, &status, 0) == pid_;
    pid_ = -1;
    return reaped && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // True once it has ended, with its exit code (-1 for a signal) in code;
  // false while it runs.
  bool Ended(int& code) {
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) != pid_) return false;
    pid_ = -1;
    code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return true;
  }
  // kill -9; true when that is what ended it.
  bool Kill() {
    ::kill(pid_, SIGKILL);
    int status = 0;
    const bool reaped = ::waitpid(pid_, &status, 0) == pid_;
    pid_ = -1;
    return reaped && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  }

 private:
  pid_t pid_;
};

}  // namespace torvik::testing
