// file_probe.cpp - stat(), access() and opens that create nothing.
#include "board/file_probe.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "platform/regular_file.h"

namespace torvik {

namespace {
// KindText calls this only after ruling out a regular file. No branch names a link, because stat()
// has already followed it.
std::string TypeWord(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

// "is missing", "is a regular file", "cannot be reached: ..." of a directory.
std::string DirectoryWords(const std::string& directory) {
  std::string kind = KindText(directory);
  if (kind.empty()) return "is a regular file";
  // This text brings its own verb, so "is " in front would spoil it; "missing" and "a FIFO" need
  // the "is ".
  if (kind.starts_with("cannot")) return kind;
  return "is " + kind;
}
}  // namespace

FileKind KindOf(const std::string& hostPath) {
  struct stat info {};
  // ENOENT also covers a dangling link and a missing directory further up the path, so kMissing
  // doesn't promise that the parent exists; ProbeAppend looks at that separately.
  if (::stat(hostPath.c_str(), &info) != 0) return errno == ENOENT ? FileKind::kMissing : FileKind::kUnreachable;
  if (S_ISREG(info.st_mode)) return FileKind::kRegular;
  if (S_ISDIR(info.st_mode)) return FileKind::kDirectory;
  return FileKind::kOther;
}

std::string KindText(const std::string& hostPath) {
  struct stat info {};
  if (::stat(hostPath.c_str(), &info) != 0) {
    if (errno == ENOENT) return "missing";
    return std::string("cannot be reached: ") + std::strerror(errno);
  }
  if (S_ISREG(info.st_mode)) return {};
  return TypeWord(info.st_mode);
}

std::string ReadProblem(const std::string& hostPath) {
  std::string kind = KindText(hostPath);
  // The test goes by KindText's wording, as DirectoryWords does too: rewording "missing" or
  // "cannot be reached" there means changing both callers.
  if (kind == "missing" || kind.starts_with("cannot")) return kind;
  if (!kind.empty()) return kind + ", not a regular file";
  FileDescriptor file = OpenRegularFile(hostPath, O_RDONLY);
  if (!file) return std::string("cannot be read: ") + std::strerror(errno);
  return {};
}

// Only joins text: "..", "." and links stay as they are. If the current directory can't be had,
// the name comes back relative.
std::string Located(const std::string& hostPath) {
  if (hostPath.starts_with('/')) return hostPath;
  char cwd[PATH_MAX];
  if (::getcwd(cwd, sizeof cwd) == nullptr) return hostPath;
  return std::string(cwd) + "/" + hostPath;
}

std::string DirectoryOf(const std::string& hostPath) {
  std::string::size_type slash = hostPath.rfind('/');
  if (slash == std::string::npos) return ".";
  // For "/x.log" the part before the slash is empty, so the root needs its own case; "logs/x.log"
  // gives "logs".
  if (slash == 0) return "/";
  return hostPath.substr(0, slash);
}

bool DirectoryWritable(const std::string& hostDirectory) {
  return ::faccessat(AT_FDCWD, hostDirectory.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

bool FileWritable(const std::string& hostPath) {
  return ::faccessat(AT_FDCWD, hostPath.c_str(), W_OK, AT_EACCESS) == 0;
}

// The directory fields count only for a missing file, so an existing file that opens is kAppends
// even in a closed directory.
AppendVerdict JudgeAppend(const AppendProbe& probe) noexcept {
  switch (probe.kind) {
    case FileKind::kRegular:
      return probe.opensForAppend ? AppendVerdict::kAppends : AppendVerdict::kCannotAppend;
    case FileKind::kDirectory:
    case FileKind::kOther:
      return AppendVerdict::kNotRegular;
    case FileKind::kUnreachable:
      return AppendVerdict::kCannotAppend;
    case FileKind::kMissing:
      break;
  }
  // Any other kind ends here, an unreachable directory as well as a missing one.
  if (probe.directory != FileKind::kDirectory) return AppendVerdict::kNoDirectory;
  return probe.directoryWritable ? AppendVerdict::kCreatable : AppendVerdict::kDirectoryClosed;
}

AppendProbe ProbeAppend(const std::string& hostPath) {
  AppendProbe probe;
  probe.kind = KindOf(hostPath);
  if (probe.kind == FileKind::kRegular) {
    // Without O_CREAT nothing is made, and a file opened but never written
    // keeps its contents and its times.
    probe.opensForAppend = static_cast<bool>(OpenRegularFile(hostPath, O_WRONLY | O_APPEND));
    // Saved at once, since the stat() and faccessat() calls below may overwrite errno before
    // AppendVerdictText puts it into words.
    if (!probe.opensForAppend) probe.openError = errno;
  }
  const std::string directory = DirectoryOf(hostPath);
  probe.directory = KindOf(directory);
  // The kind is checked first because a plain file with write and execute permission would pass
  // the access test too.
  probe.directoryWritable = probe.directory == FileKind::kDirectory && DirectoryWritable(directory);
  return probe;
}

std::string AppendVerdictText(const AppendProbe& probe, const std::string& hostPath) {
  switch (JudgeAppend(probe)) {
    case AppendVerdict::kAppends:
      return "opens for appending";
    case AppendVerdict::kCreatable:
      return "not there yet; its directory " + DirectoryOf(hostPath) + " lets it be created";
    case AppendVerdict::kNotRegular:
      return KindText(hostPath) + ", not a regular file";
    case AppendVerdict::kCannotAppend: {
      std::string kind = KindText(hostPath);
      // Two cases share this verdict: an unreachable path has words from KindText, while a regular
      // file that did not open gives "" and falls through to the saved openError.
      if (!kind.empty()) return kind;
      return std::string("does not open for writing: ") + std::strerror(probe.openError);
    }
    case AppendVerdict::kNoDirectory:
      // For "/a/b/x.log" without /a/b this reads "missing, and cannot be created: its directory
      // /a/b is missing".
      return "missing, and cannot be created: its directory " + DirectoryOf(hostPath) + " " +
             DirectoryWords(DirectoryOf(hostPath));
    case AppendVerdict::kDirectoryClosed:
      return "missing, and cannot be created: its directory " + DirectoryOf(hostPath) + " may not take new files";
  }
  return {};
}

}  // namespace torvik
