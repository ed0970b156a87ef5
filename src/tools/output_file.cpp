// output_file.cpp - block-buffered writing of a new file.
#include "tools/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace torvik {
namespace {

constexpr mode_t kNewFileMode = 0666;  // narrowed by the umask, as any new file

}  // namespace

OutputFile::~OutputFile() { Discard(); }

bool OutputFile::Create(const std::string& hostPath) {
  int fd = open(hostPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, kNewFileMode);
  if (fd < 0) return false;
  fd_ = fd;
  path_ = hostPath;
  struct stat info;
  // Only a file of our own making is removed on failure, never a device or
  // pipe that the name leads to.
  removable_ = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  block_.reset(new char[kBlockSize + kMaxReserve]);
  filled_ = 0;
  failed_ = false;
  return true;
}

void OutputFile::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    std::size_t count = bytes.size() < kMaxReserve ? bytes.size() : kMaxReserve;
    std::memcpy(Reserve(count), bytes.data(), count);
    Commit(count);
    bytes.remove_prefix(count);
  }
}

void OutputFile::WriteBlock() {
  // Whole blocks go out, so every write() starts and ends on a block edge of
  // the file; the few bytes past the edge move to the front. After a failure
  // the bytes still need somewhere to go; they are dropped.
  if (fd_ >= 0 && !failed_) WriteOut(block_.get(), kBlockSize);
  filled_ -= kBlockSize;
  std::memmove(block_.get(), block_.get() + kBlockSize, filled_);
}

bool OutputFile::Finish() {
  if (fd_ < 0) return false;
  if (!failed_) WriteOut(block_.get(), filled_);
  filled_ = 0;
  // close() is where some file systems (NFS, a full quota) report lost writes.
  if (close(fd_) != 0) failed_ = true;
  fd_ = -1;
  if (failed_) {
    Remove();
    return false;
  }
  path_.clear();
  return true;
}

bool OutputFile::WriteOut(const char* bytes, std::size_t count) {
  while (count != 0) {
    ssize_t written = write(fd_, bytes, count);
    if (written < 0) {
      if (errno == EINTR) continue;
      failed_ = true;
      return false;
    }
    bytes += written;
    count -= static_cast<std::size_t>(written);
  }
  return true;
}

void OutputFile::Discard() {
  if (fd_ < 0) return;
  close(fd_);
  fd_ = -1;
  Remove();
}

void OutputFile::Remove() {
  if (removable_) unlink(path_.c_str());
  removable_ = false;
}

}  // namespace torvik
