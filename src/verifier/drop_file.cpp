// drop_file.cpp - whole-record reading and write-beside-then-rename.
#include "verifier/drop_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/dos_files.h"

namespace torvik {

namespace {

// Moves one user record between its file and memory. Reading fills a buffer completely before the
// caller's record is touched. Writing builds a temporary file in the target's own directory, gives
// it its mode and contents, flushes it and renames it over the target, then syncs the directory.
// Each step of the write runs only if the ones before it succeeded, and a failure before or at the
// rename removes the temporary file.
constexpr mode_t kNewFileMode = 0666;  // narrowed by the umask, as for any new file

// Reads until count bytes are in or the file ends; the number read, or -1.
ssize_t ReadFully(int fd, void* buffer, std::size_t count) {
  auto* at = static_cast<unsigned char*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    ssize_t got = ::read(fd, at + done, count - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return -1;
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return static_cast<ssize_t>(done);
}

// A write may take fewer bytes than asked, so the loop goes on from where it stopped; a result of
// 0 counts as failure, or the loop might never end.
bool WriteFully(int fd, const void* buffer, std::size_t count) {
  const auto* at = static_cast<const unsigned char*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    ssize_t put = ::write(fd, at + done, count - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    done += static_cast<std::size_t>(put);
  }
  return true;
}

// The file to replace: a link's target, so the board's link stays a link.
std::string ResolvedTarget(const std::string& hostPath) {
  char resolved[PATH_MAX];
  // realpath() fails for a file that does not exist yet, and the path is then used as given.
  if (::realpath(hostPath.c_str(), resolved) != nullptr) return resolved;
  return hostPath;
}

std::string DirectoryOf(const std::string& path) {
  std::string::size_type slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  // For "/a" the part before the slash is empty, so the root has to be named outright.
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string BaseNameOf(const std::string& path) {
  std::string::size_type slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

void SyncDirectory(const std::string& directory) {
  int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);  // makes the rename itself durable; nothing to do if it fails
  ::close(fd);
}

}  // namespace

DropFileStatus ReadDropFile(std::string_view dosPath, UserRecord& record) {
  std::string path = HostPath(dosPath);
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return DropFileStatus::kCannotOpen;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return DropFileStatus::kCannotOpen;
  }
  UserRecord::Bytes bytes{};
  ssize_t got = ReadFully(fd, bytes.data(), bytes.size());
  ::close(fd);
  // A read error is reported as kCannotOpen too; kShortRecord is kept for a file that really ended
  // early.
  if (got < 0) return DropFileStatus::kCannotOpen;
  if (static_cast<std::size_t>(got) < UserRecord::kSize) return DropFileStatus::kShortRecord;
  record = UserRecord(bytes);
  return DropFileStatus::kRead;
}

bool WriteDropFile(std::string_view dosPath, const UserRecord& record) {
  std::string target = ResolvedTarget(HostPath(dosPath));
  std::string directory = DirectoryOf(target);

  struct stat old {};
  bool hadOldFile = ::stat(target.c_str(), &old) == 0;
  // Refused before the rename, which would otherwise put an ordinary file in the place of a device
  // or pipe.
  if (hadOldFile && !S_ISREG(old.st_mode)) return false;

  // The same directory means the same file system, which rename() needs. mkstemp() overwrites the
  // six X's in this string, so it later holds the real name.
  std::string temporary = directory + "/." + BaseNameOf(target) + ".XXXXXX";
  int fd = ::mkstemp(temporary.data());
  if (fd < 0) return false;

  bool ok = true;
  if (hadOldFile) {
    // mkstemp() opens the file to its owner alone, so the old mode has to be copied.
    ok = ::fchmod(fd, old.st_mode & 07777) == 0;
    if (ok && ::fchown(fd, old.st_uid, old.st_gid) != 0) {
      // Keeps the board's ownership when we may; a plain user cannot and need not.
    }
  } else {
    // The umask can only be read by setting it, so it is put back at once. With 022 the new file
    // gets 0666 & ~022 = 0644.
    mode_t mask = ::umask(0);
    ::umask(mask);
    ok = ::fchmod(fd, kNewFileMode & ~mask) == 0;
  }
  ok = ok && WriteFully(fd, record.bytes().data(), record.bytes().size());
  // Flushed before the rename, so that after a crash the name does not lead to contents that never
  // reached the disk.
  ok = ok && ::fsync(fd) == 0;
  // close() stands first so that it runs even when an earlier step failed.
  ok = (::close(fd) == 0) && ok;
  ok = ok && ::rename(temporary.c_str(), target.c_str()) == 0;
  if (!ok) {
    ::unlink(temporary.c_str());
    return false;
  }
  SyncDirectory(directory);
  return true;
}

std::string DropFileMessage(DropFileStatus status, std::string_view dosPath) {
  switch (status) {
    case DropFileStatus::kRead:
      return {};
    case DropFileStatus::kCannotOpen:
      return "Unable to open " + std::string(dosPath);
    case DropFileStatus::kShortRecord:
      return "Unable to read a whole user record from " + std::string(dosPath);
  }
  return {};
}

}  // namespace torvik
