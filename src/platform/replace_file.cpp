// replace_file.cpp - a temporary file written, flushed and renamed over the old one.
#include "platform/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/regular_file.h"

namespace torvik {
namespace {

constexpr mode_t kPermissionBits = 07777;

}  // namespace

ReplaceStatus ReplaceFile(const std::string& hostPath, const std::string& temporaryPath, std::string_view bytes,
                          const std::function<void()>& beforeRename) {
  // What a killed run left under the name, whatever it is, goes first.
  if (::unlink(temporaryPath.c_str()) != 0 && errno != ENOENT) return ReplaceStatus::kCannotCreate;
  FileDescriptor file = OpenRegularFile(temporaryPath, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW);
  if (!file) return ReplaceStatus::kCannotCreate;
  struct stat old {};
  bool ok = ::stat(hostPath.c_str(), &old) != 0 || ::fchmod(file.get(), old.st_mode & kPermissionBits) == 0;
  ok = ok && WriteFully(file.get(), bytes);
  ok = ok && ::fsync(file.get()) == 0;
  ok = file.Close() && ok;
  if (ok && beforeRename) beforeRename();
  ok = ok && ::rename(temporaryPath.c_str(), hostPath.c_str()) == 0;
  if (!ok) {
    const int why = errno;
    ::unlink(temporaryPath.c_str());
    errno = why;
    return ReplaceStatus::kWriteFailed;
  }
  return ReplaceStatus::kReplaced;
}

}  // namespace torvik
