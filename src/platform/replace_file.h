// replace_file.h - a file's content replaced whole: the new bytes go to a
// temporary file beside it, are flushed to disk, and the temporary file is
// renamed over the old one.
//
// rename() puts the new file in place in one step, so a reader, a crash, a
// kill -9 or a power loss finds the old content or the new, never part of
// either, and never an empty file. A run killed before its rename leaves the
// temporary file behind; the next replace under the same temporary name
// removes it first. The temporary file is made anew (O_EXCL), so nothing
// planted under its name (a link, a FIFO) is ever written through. The new
// file takes the old one's permissions; a file made new gets those the umask
// leaves of 0666.
//
// The caller chooses the temporary name, in the same directory (rename does
// not cross file systems), and makes sure no other process writes it at the
// same moment: under a lock, or with a name of its own.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace torvik {

enum class ReplaceStatus {
  kReplaced,
  kCannotCreate,  // the temporary file could not be made (errno says why)
  kWriteFailed,   // made, and the bytes did not all reach the disk, or the rename failed; the old file stays
};

// beforeRename runs with the new bytes written and flushed and the old file
// still in place: for tests that end a process there.
ReplaceStatus ReplaceFile(const std::string& hostPath, const std::string& temporaryPath, std::string_view bytes,
                          const std::function<void()>& beforeRename = {});

}  // namespace torvik
