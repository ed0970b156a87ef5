// dos_files.h - files under DOS names on a POSIX file system.
//
// Both "\" and "/" separate directories; a leading drive prefix such as "C:"
// stands for the file-system root; a name component that does not exist as
// written is matched case-insensitively (USER.BBS finds user.bbs), as DOS
// users expect; failing that, a name that ends in a dot finds the name
// without it ("DEMO." is DEMO, which has no extension). The result is a host
// path to open with the usual calls; a last component that does not exist at
// all keeps its spelling, so a file can be created under it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace torvik {

std::string HostPath(std::string_view dosName);

// The host path of a file name in a DOS directory: the directory resolved as
// HostPath does, the name taken as one component as it stands, never split at
// a "\" or a ":" (a name that the search found on disk may hold either), and
// matched like any component.
std::string HostPathInDirectory(std::string_view dosDirectory, std::string_view name);

// The ordinary files (no directories, no dot-files; read-only files count) of
// the DOS directory `dosDirectory` ("" for the current one) whose names match
// the DOS wildcard pattern ("*", "?", over name and extension, case-insensitive),
// in name order. Names are returned as they are on disk, without directory.
//
// The name and the extension of the pattern are matched apart, each split at
// its first ".", as DOS's search matches them: "?" matches one character, or
// nothing where the name (or extension) has already ended; "*" matches the
// rest of its part, and whatever follows it there is ignored ("A*B" matches A,
// AB and ABC). A pattern without a dot matches names without an extension;
// "*.*" matches every name. A directory that cannot be read gives no names.
std::vector<std::string> FindFiles(std::string_view dosDirectory, std::string_view pattern);
// The match that FindFiles applies to each name.
bool MatchesDosPattern(std::string_view pattern, std::string_view fileName) noexcept;

// True when two host paths lead to one file: the same path, or, when both
// exist, the same device and inode (a hard or symbolic link, a "." step).
bool SameFile(const std::string& hostPathA, const std::string& hostPathB);

}  // namespace torvik
