// output_file.cpp - a new file written beside the old one and renamed over it.
#include "programs/screens/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace torvik {
namespace {

constexpr mode_t kPermissionBits = 07777;
constexpr char kHiddenMark = '.';
constexpr char kUniqueSuffix[] = ".XXXXXX";  // mkstemp's six letters

// The file that `hostPath` names: the path itself, or, for a symbolic link,
// the file it leads to. Empty when the name cannot be followed.
std::string FileNamedBy(const std::string& hostPath) {
  struct stat info {};
  if (lstat(hostPath.c_str(), &info) != 0) return errno == ENOENT ? hostPath : std::string();
  if (!S_ISLNK(info.st_mode)) return hostPath;
  char resolved[PATH_MAX];
  if (realpath(hostPath.c_str(), resolved) == nullptr) return {};
  return resolved;
}

std::string TemporaryNameBeside(const std::string& path) {
  std::size_t slash = path.rfind('/');
  std::size_t nameAt = slash == std::string::npos ? 0 : slash + 1;
  std::string name = path.substr(0, nameAt);
  name += kHiddenMark;  // a dot-file, which no wildcard search finds meanwhile
  name.append(path, nameAt, std::string::npos);
  name += kUniqueSuffix;
  return name;
}

// Root can give the file the old one's owner, anyone a group of their own;
// failing both the file is the runner's, as a file it had created.
bool CarryOwnerOver(int fd, const struct stat& old) {
  constexpr uid_t kSameOwner = static_cast<uid_t>(-1);
  return fchown(fd, old.st_uid, old.st_gid) == 0 || fchown(fd, kSameOwner, old.st_gid) == 0;
}

mode_t NewFileMode() {
  mode_t mask = umask(0);
  umask(mask);
  return kNewFileMode & ~mask;
}

}  // namespace

OutputFile::~OutputFile() { Discard(); }

bool OutputFile::Create(const std::string& hostPath) {
  Discard();
  std::string target = FileNamedBy(hostPath);
  if (target.empty()) return false;
  struct stat old {};
  bool replacing = stat(target.c_str(), &old) == 0;
  if (replacing && (!S_ISREG(old.st_mode) || faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)) {
    return false;
  }

  // mkstemp's O_EXCL: the file written is one made here, never something
  // planted under the name.
  std::string temporary = TemporaryNameBeside(target);
  FileDescriptor file(mkostemp(temporary.data(), O_CLOEXEC));
  if (!file) return false;
  if (replacing) CarryOwnerOver(file.get(), old);  // before the mode: a change of owner clears set-id bits
  // mkstemp makes the file private; it gets the mode the file it replaces
  // has, or that of any new file.
  if (fchmod(file.get(), replacing ? old.st_mode & kPermissionBits : NewFileMode()) != 0) {
    unlink(temporary.c_str());
    return false;
  }
  file_ = std::move(file);
  target_ = std::move(target);
  temporary_ = std::move(temporary);
  writer_ = std::make_unique<BlockWriter>(file_.get());
  block_ = NewAlignedBlock(kBlockSize + kMaxReserve);
  spare_ = NewAlignedBlock(kBlockSize + kMaxReserve);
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

void OutputFile::HandOverBlock() {
  // Whole blocks go out, so every write() starts and ends on a block edge of
  // the file; the few bytes past the edge start the other block. Handing
  // over waits for the other block's own write to end.
  writer_->Write(block_.get(), kBlockSize);
  failed_ = writer_->Failed();
  filled_ -= kBlockSize;
  std::memcpy(spare_.get(), block_.get() + kBlockSize, filled_);
  std::swap(block_, spare_);
}

bool OutputFile::Finish() {
  if (!file_) return false;
  bool written = writer_->Finish(block_.get(), filled_);
  writer_.reset();
  filled_ = 0;
  // close() is where some file systems (NFS, a full quota) report lost writes.
  if (!file_.Close()) written = false;
  if (!written || rename(temporary_.c_str(), target_.c_str()) != 0) {
    unlink(temporary_.c_str());
    temporary_.clear();
    return false;
  }
  temporary_.clear();
  return true;
}

void OutputFile::Discard() {
  if (!file_) return;
  writer_.reset();  // waits for a block still being written
  file_.Close();
  unlink(temporary_.c_str());
  temporary_.clear();
}

}  // namespace torvik
