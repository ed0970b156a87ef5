// file_lock.h - an advisory lock (flock) on a lock file, held for an object's
// life, shared by every process that locks the same file.
//
// The lock belongs to the open lock file, so the kernel lets it go however its
// holder ends: a return, an exception, a crash or a kill -9. No stale lock is
// ever left for a later run to clear, and the lock file itself is never
// written or removed (a removed lock file would let two processes lock two
// files under one name).
//
// Acquire never blocks in flock(): it tries without waiting, and sleeps in
// poll() between tries until the lock is free, its deadline has passed or
// `stop` says to give up (a signal). A holder that never lets go (stopped by
// SIGSTOP, say) therefore costs a waiter its deadline, never its run.
#pragma once

#include <functional>
#include <string>

#include "platform/regular_file.h"

namespace torvik {

enum class LockStatus {
  kLocked,
  kCannotOpen,  // the lock file could neither be opened nor created (errno says why)
  kTimedOut,    // another process held it past the deadline
  kStopped,     // stop() said to give up
};

class FileLock {
 public:
  FileLock() = default;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  // The exclusive lock on hostPath, created (empty) when missing; waits at
  // most `seconds`, asking `stop` (may be empty) between tries.
  LockStatus Acquire(const std::string& hostPath, double seconds, const std::function<bool()>& stop);
  bool Held() const noexcept { return file_.IsOpen(); }
  void Release() noexcept { file_.Close(); }

 private:
  FileDescriptor file_;
};

}  // namespace torvik
