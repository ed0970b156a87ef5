// output_file.cpp - block-buffered writing of a new file.
#include "tools/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <utility>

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
  writer_ = std::make_unique<BlockWriter>(fd);
  block_ = NewAlignedBlock(kBlockSize + kMaxReserve);
  spare_ = NewAlignedBlock(kBlockSize + kMaxReserve);
  filled_ = 0;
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

void OutputFile::HandOverBlock() {
  // Whole blocks go out, so every write() starts and ends on a block edge of
  // the file; the few bytes past the edge start the other block. Handing
  // over waits for the other block's own write to end.
  writer_->Write(block_.get(), kBlockSize);
  filled_ -= kBlockSize;
  std::memcpy(spare_.get(), block_.get() + kBlockSize, filled_);
  std::swap(block_, spare_);
}

bool OutputFile::Finish() {
  if (fd_ < 0) return false;
  bool written = writer_->Finish(block_.get(), filled_);
  writer_.reset();
  filled_ = 0;
  // close() is where some file systems (NFS, a full quota) report lost writes.
  if (close(fd_) != 0) written = false;
  fd_ = -1;
  if (!written) {
    Remove();
    return false;
  }
  path_.clear();
  return true;
}

void OutputFile::Discard() {
  if (fd_ < 0) return;
  writer_.reset();
  close(fd_);
  fd_ = -1;
  Remove();
}

void OutputFile::Remove() {
  if (removable_) unlink(path_.c_str());
  removable_ = false;
}

}  // namespace torvik
