// file_lock.cpp - flock() tried without blocking, with sleeps in poll() between tries.
#include "platform/file_lock.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>

#include <cerrno>
#include <chrono>
#include <utility>

namespace torvik {
namespace {

// Holders keep the lock for a read and a write of a small file: a try every
// 10 ms finds it free within moments of its release, at a cost of nothing.
constexpr int kRetryMilliseconds = 10;

}  // namespace

LockStatus FileLock::Acquire(const std::string& hostPath, double seconds, const std::function<bool()>& stop) {
  Release();
  FileDescriptor file = OpenRegularFile(hostPath, O_RDWR | O_CREAT);
  if (!file) return LockStatus::kCannotOpen;
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                             std::chrono::duration<double>(seconds < 0 ? 0 : seconds));
  for (;;) {
    if (::flock(file.get(), LOCK_EX | LOCK_NB) == 0) {
      file_ = std::move(file);
      return LockStatus::kLocked;
    }
    if (errno != EWOULDBLOCK && errno != EINTR) return LockStatus::kCannotOpen;
    if (stop && stop()) return LockStatus::kStopped;
    if (std::chrono::steady_clock::now() >= deadline) return LockStatus::kTimedOut;
    ::poll(nullptr, 0, kRetryMilliseconds);
  }
}

}  // namespace torvik
