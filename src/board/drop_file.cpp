// drop_file.cpp - whole-record reading; the write-back by rename or in place.
#include "board/drop_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "board/file_probe.h"
#include "platform/dos_files.h"
#include "platform/regular_file.h"

namespace torvik {

namespace {

constexpr std::string_view kTemporaryMark = ".";  // keeps the temporary file out of listings
constexpr std::string_view kTemporarySuffix = ".torvik-tmp";
constexpr mode_t kPrivateMode = 0600;  // until the old file's permissions are carried over
constexpr mode_t kPermissionBits = 07777;
constexpr uid_t kRootUser = 0;
constexpr int kMaxLinkHops = 40;  // as the kernel follows them (ELOOP beyond)

// The file to write: a link's target, so the board's link stays a link. A
// link whose target has gone (a node's directory cleaned while the door ran)
// still names it: the record is created there, as the board writing through
// its link would, rather than renamed over the link. A loop stays a link, and
// fails as one.
std::string ResolvedTarget(const std::string& hostPath) {
  char resolved[PATH_MAX];
  if (::realpath(hostPath.c_str(), resolved) != nullptr) return resolved;
  std::string path = hostPath;
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) break;
    char target[PATH_MAX];
    const ssize_t length = ::readlink(path.c_str(), target, sizeof target);
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof target) break;
    const std::string next(target, static_cast<std::size_t>(length));
    path = next.front() == '/' ? next : DirectoryOf(path) + "/" + next;
  }
  return path;
}

// A file longer than a record keeps what follows it: only a write in place does.
bool LongerThanARecord(const struct stat& old) { return old.st_size > static_cast<off_t>(UserRecord::kSize); }

std::string BaseNameOf(const std::string& path) {
  std::string::size_type slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// One name per drop file: a run killed before its rename leaves this one
// file, and the next write-back takes the name again.
std::string TemporaryFor(const std::string& target) {
  return DirectoryOf(target) + "/" + std::string(kTemporaryMark) + BaseNameOf(target) + std::string(kTemporarySuffix);
}

void SyncDirectory(const std::string& directory) {
  FileDescriptor dir(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir) ::fsync(dir.get());  // makes the rename itself durable; nothing to do if it fails
}

bool InOurGroups(gid_t group) {
  int count = ::getgroups(0, nullptr);
  if (count <= 0) return false;
  std::vector<gid_t> groups(static_cast<std::size_t>(count));
  count = ::getgroups(count, groups.data());
  for (int i = 0; i < count; ++i) {
    if (groups[static_cast<std::size_t>(i)] == group) return true;
  }
  return false;
}

DropFileIdentity IdentityOf(const struct stat& old, const std::string& directory) {
  DropFileIdentity identity;
  // Our effective ids decide, as they do for the rename and the chown.
  identity.directoryWritable = DirectoryWritable(directory);
  identity.links = old.st_nlink;
  identity.ownerIsOurs = old.st_uid == ::geteuid();
  identity.groupIsOurs = old.st_gid == ::getegid() || InOurGroups(old.st_gid);
  identity.mayChown = ::geteuid() == kRootUser;
  return identity;
}

// The new file takes the old one's owner and group, then its permissions
// (a chown may clear set-id bits, so the mode comes last).
bool CarryIdentity(int fd, const struct stat& old) {
  struct stat made {};
  if (::fstat(fd, &made) != 0) return false;
  if ((made.st_uid != old.st_uid || made.st_gid != old.st_gid) && ::fchown(fd, old.st_uid, old.st_gid) != 0) {
    return false;
  }
  return ::fchmod(fd, old.st_mode & kPermissionBits) == 0;
}

// The record in a new file under the temporary name, flushed, renamed over
// target. `old` is the file it replaces, or null when there is none.
DropWriteStatus ReplaceByRename(const std::string& target, const std::string& temporary, const struct stat* old,
                                const UserRecord& record) {
  // O_EXCL: the file written is one this call made, never something planted under the name.
  FileDescriptor file =
      OpenRegularFile(temporary, O_WRONLY | O_CREAT | O_EXCL, old != nullptr ? kPrivateMode : kNewFileMode);
  if (!file) return DropWriteStatus::kCannotOpen;
  bool ok = old == nullptr || CarryIdentity(file.get(), *old);
  ok = ok && WriteFully(file.get(), record.bytes().data(), record.bytes().size());
  ok = ok && ::fsync(file.get()) == 0;
  ok = file.Close() && ok;
  ok = ok && ::rename(temporary.c_str(), target.c_str()) == 0;
  if (!ok) {
    ::unlink(temporary.c_str());
    return DropWriteStatus::kWriteFailed;
  }
  SyncDirectory(DirectoryOf(target));
  return DropWriteStatus::kWritten;
}

// The record over the first 460 bytes of the file itself, in one write; the
// file keeps its length or grows to one record, never shrinks. What a write
// cut short changed is put back from the bytes read before it.
DropWriteStatus WriteInPlace(const std::string& target, const UserRecord& record) {
  FileDescriptor file = OpenRegularFile(target, O_RDWR);
  // A file we may write but not read is written all the same, without the undo.
  const bool canUndo = static_cast<bool>(file);
  if (!file) file = OpenRegularFile(target, O_WRONLY);
  if (!file) return DropWriteStatus::kCannotOpen;
  struct stat before {};
  UserRecord::Bytes old{};
  ssize_t held = 0;
  if (canUndo) {
    if (::fstat(file.get(), &before) != 0) return DropWriteStatus::kCannotOpen;
    held = ::pread(file.get(), old.data(), old.size(), 0);
    if (held < 0) return DropWriteStatus::kCannotOpen;
  }
  const std::size_t done = WriteAt(file.get(), record.bytes().data(), record.bytes().size(), 0);
  if (done == record.bytes().size()) {
    const bool synced = ::fsync(file.get()) == 0;
    return file.Close() && synced ? DropWriteStatus::kWritten : DropWriteStatus::kWriteFailed;
  }
  if (canUndo) {
    // The bytes changed lie within what was just written, so they fit again.
    const std::size_t changed = std::min(done, static_cast<std::size_t>(held));
    WriteAt(file.get(), old.data(), changed, 0);
    if (done > static_cast<std::size_t>(held) && ::ftruncate(file.get(), before.st_size) != 0) {
      // What lies past the old end stays; the write-back is reported as failed all the same.
    }
    ::fsync(file.get());
  }
  return DropWriteStatus::kWriteFailed;
}

}  // namespace

WriteBack ChooseWriteBack(const DropFileIdentity& identity) noexcept {
  // A rename makes a new file: another link would keep the old record, and
  // the new file would belong to us unless it can be handed to the old owner.
  bool ownershipCarries = identity.mayChown || (identity.ownerIsOurs && identity.groupIsOurs);
  if (identity.directoryWritable && identity.links == 1 && ownershipCarries) return WriteBack::kReplaceByRename;
  return WriteBack::kWriteInPlace;
}

DropFileStatus ReadDropFile(std::string_view dosPath, UserRecord& record) {
  FileDescriptor file = OpenRegularFile(HostPath(dosPath), O_RDONLY);
  if (!file) return DropFileStatus::kCannotOpen;
  UserRecord::Bytes bytes{};
  ssize_t got = ReadFully(file.get(), bytes.data(), bytes.size());
  if (got < 0) return DropFileStatus::kCannotOpen;
  if (static_cast<std::size_t>(got) < UserRecord::kSize) return DropFileStatus::kShortRecord;
  unsigned char more = 0;
  const ssize_t beyond = ReadBlock(file.get(), &more, 1);
  if (beyond < 0) return DropFileStatus::kCannotOpen;
  if (beyond > 0) return DropFileStatus::kNotOneRecord;
  record = UserRecord(bytes);
  return DropFileStatus::kRead;
}

bool DropFileIsUserFile(std::string_view dropDosPath, std::string_view userDosPath) {
  return SameFile(HostPath(dropDosPath), HostPath(userDosPath));
}

std::optional<WriteBack> PlannedWriteBack(std::string_view dosPath) {
  const std::string target = ResolvedTarget(HostPath(dosPath));
  struct stat old {};
  if (::stat(target.c_str(), &old) != 0 || !S_ISREG(old.st_mode)) return std::nullopt;
  if (LongerThanARecord(old)) return WriteBack::kWriteInPlace;
  return ChooseWriteBack(IdentityOf(old, DirectoryOf(target)));
}

DropWriteStatus WriteDropFile(std::string_view dosPath, const UserRecord& record) {
  std::string target = ResolvedTarget(HostPath(dosPath));
  std::string temporary = TemporaryFor(target);
  // Left by a run that was killed before its rename. Whatever cannot be
  // removed there (a directory) makes the rename path fail at its O_EXCL.
  ::unlink(temporary.c_str());

  struct stat old {};
  if (::stat(target.c_str(), &old) != 0) {
    // No file to keep: the record goes in whole as a new one.
    if (errno != ENOENT) return DropWriteStatus::kCannotOpen;
    return ReplaceByRename(target, temporary, nullptr, record);
  }
  if (!S_ISREG(old.st_mode)) return DropWriteStatus::kCannotOpen;
  if (!LongerThanARecord(old) && ChooseWriteBack(IdentityOf(old, DirectoryOf(target))) == WriteBack::kReplaceByRename &&
      ReplaceByRename(target, temporary, &old, record) == DropWriteStatus::kWritten) {
    return DropWriteStatus::kWritten;
  }
  // Also where the rename path was chosen and could not be finished (a
  // sticky directory, a chown refused, a disk too full for a second copy).
  return WriteInPlace(target, record);
}

std::string DropFileMessage(DropFileStatus status, std::string_view dosPath) {
  switch (status) {
    case DropFileStatus::kRead:
      return {};
    case DropFileStatus::kCannotOpen:
      return "Unable to open " + std::string(dosPath);
    case DropFileStatus::kShortRecord:
      return "Unable to read a whole user record from " + std::string(dosPath);
    case DropFileStatus::kNotOneRecord:
      return "Unable to use " + std::string(dosPath) + " as the drop file: it holds more than one " +
             std::to_string(UserRecord::kSize) + "-byte user record";
  }
  return {};
}

std::string DropFileIsUserFileMessage(std::string_view dropDosPath, std::string_view userDosPath) {
  return "Unable to use " + std::string(dropDosPath) + " as the drop file: it is the user file " +
         std::string(userDosPath);
}

std::string DropWriteMessage(DropWriteStatus status, std::string_view dosPath) {
  switch (status) {
    case DropWriteStatus::kWritten:
      return {};
    case DropWriteStatus::kCannotOpen:
      return "Unable to open " + std::string(dosPath);
    case DropWriteStatus::kWriteFailed:
      return "Unable to write back " + std::string(dosPath);
  }
  return {};
}

}  // namespace torvik
