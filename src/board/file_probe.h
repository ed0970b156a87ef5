// file_probe.h - what the file system says about a file under a configured
// name, asked without changing anything: no file is created, written or cut,
// and nothing blocks (a FIFO is looked at, never opened the waiting way).
//
// The set-up check uses it to say why a file will not do, and to judge a file
// that the verifier appends to and creates when it is missing (the log, the
// unwanted list). That judgement is a function of the probe alone, so it can
// be tried on every case, also those that root (who writes anywhere) never
// meets. The drop file's write-back asks the same questions of its directory.
#pragma once

#include <string>

namespace torvik {

enum class FileKind {
  kMissing,
  kRegular,
  kDirectory,
  kOther,        // a FIFO, a device, a socket
  kUnreachable,  // a step of the path is no directory, or cannot be searched
};

// stat() of the host path (a link is followed).
FileKind KindOf(const std::string& hostPath);
// "missing", "a directory", "a FIFO", "a character device", ...; "" for a
// regular file. Words for a finding: "... is a FIFO, not a regular file".
std::string KindText(const std::string& hostPath);
// Why a file does not open for reading through the regular-file layer
// ("missing", "a FIFO, not a regular file", "cannot be read: Permission
// denied"); "" when it opens.
std::string ReadProblem(const std::string& hostPath);

// A relative path with the current directory in front: where a bare name lies.
std::string Located(const std::string& hostPath);
// The directory a host path's file lies in ("." for a bare name).
std::string DirectoryOf(const std::string& hostPath);
// Entries may be made in the directory (write and search, our effective ids).
bool DirectoryWritable(const std::string& hostDirectory);
// The file may be opened for writing (our effective ids).
bool FileWritable(const std::string& hostPath);

struct AppendProbe {
  FileKind kind = FileKind::kMissing;
  bool opensForAppend = false;                // a regular file, opened for appending
  int openError = 0;                          // errno when it did not open
  FileKind directory = FileKind::kDirectory;  // the directory a missing file would be made in
  bool directoryWritable = false;
};
enum class AppendVerdict {
  kAppends,          // there, and it opens for appending
  kCreatable,        // missing; the first line creates it
  kNotRegular,       // a directory, a FIFO or a device under the name
  kCannotAppend,     // there (or unreachable), and it does not open for writing
  kNoDirectory,      // missing, and so is the directory that would hold it
  kDirectoryClosed,  // missing, and its directory may not take new files
};
AppendVerdict JudgeAppend(const AppendProbe& probe) noexcept;
// Opens an existing file for appending (not creating it) and closes it unwritten.
AppendProbe ProbeAppend(const std::string& hostPath);
// Words for a finding on the probe's verdict: "opens for appending",
// "missing, and cannot be created: ...".
std::string AppendVerdictText(const AppendProbe& probe, const std::string& hostPath);

}  // namespace torvik
