// dos_files.h - files under DOS names on a POSIX file system.
//
// Both "\" and "/" separate directories; a leading drive prefix such as "C:"
// stands for the file-system root; a name component that does not exist as
// written is matched case-insensitively (USER.BBS finds user.bbs), as DOS
// users expect. The result is a host path to open with the usual calls; a
// last component that does not exist at all keeps its spelling, so a file
// can be created under it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace torvik {

std::string HostPath(std::string_view dosName);

// The ordinary files (no directories, no dot-files; read-only files count) of
// the DOS directory `dosDirectory` ("" for the current one) whose names match
// the DOS wildcard pattern ("*", "?", over name and extension, case-insensitive),
// in name order. Names are returned as they are on disk, without directory.
std::vector<std::string> FindFiles(std::string_view dosDirectory, std::string_view pattern);

}  // namespace torvik
