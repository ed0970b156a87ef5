// door_user.h - a check run with the rights of a user whom permission bits
// bind, as the board's user is bound: root writes wherever the bits say no,
// so as root (CI) the check runs in a child that has become nobody; as
// anyone else it runs here. A test that needs "may not be written" is then
// run as root as well, rather than skipped.
#pragma once

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace torvik::testing {

inline constexpr uid_t kNobodyUser = 65534;
inline constexpr gid_t kNobodyGroup = 65534;

inline bool RunningAsRoot() { return ::geteuid() == 0; }

// The check's result; false also when root cannot become nobody.
inline bool AsDoorUser(const std::function<bool()>& check) {
  if (!RunningAsRoot()) return check();
  const pid_t child = ::fork();
  if (child == 0) {
    const bool ok = ::setgroups(0, nullptr) == 0 && ::setresgid(kNobodyGroup, kNobodyGroup, kNobodyGroup) == 0 &&
                    ::setresuid(kNobodyUser, kNobodyUser, kNobodyUser) == 0 && check();
    ::_exit(ok ? 0 : 1);
  }
  int status = 0;
  return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace torvik::testing
