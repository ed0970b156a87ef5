// drop_file.h - the drop file (LASTUSER.BBS): the one user record that the
// board hands to the verifier and takes back from it.
//
// Reading takes the file's first 460 bytes; a file that holds less is refused
// whole, so the verifier never goes on with part of a record. Writing
// replaces the file atomically: the record goes to a new file beside it,
// which is flushed to disk and renamed over the old one with the old file's
// permissions, so a crash or a power loss leaves the old record or the new
// one, never a torn one. Neither call writes a message: the caller does.
#pragma once

#include <string>
#include <string_view>

#include "verifier/user_record.h"

namespace torvik {

enum class DropFileStatus {
  kRead,
  kCannotOpen,   // missing, unreadable, or not a regular file
  kShortRecord,  // fewer than 460 bytes
};

// dosPath is MAX_DIR + DROPFILE as configured; record is left as it was unless kRead.
DropFileStatus ReadDropFile(std::string_view dosPath, UserRecord& record);

// False when the new file cannot be created, written or put in place; the old
// file is then left as it was.
bool WriteDropFile(std::string_view dosPath, const UserRecord& record);

// The sysop's line for a failed read (without line end).
std::string DropFileMessage(DropFileStatus status, std::string_view dosPath);

}  // namespace torvik
