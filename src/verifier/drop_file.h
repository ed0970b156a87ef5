// drop_file.h - the drop file (LASTUSER.BBS): the one user record that the
// board hands to the verifier and takes back from it.
//
// Reading takes the file's first 460 bytes; a file that holds less is refused
// whole, so the verifier never goes on with part of a record. Only a regular
// file is read or written: a FIFO, a device or a directory under the name is
// refused at once.
//
// Writing keeps the board's file what it was: the same file, with the same
// owner, group, permissions and links. Where a new file can carry all of
// that (the directory is writable to us, the file has one link, and its owner
// and group are ours or we may give them), the record goes to a temporary
// file beside it, which is flushed to disk and renamed over the old one, so a
// crash or a power loss leaves the old record or the new one. Otherwise (a
// board that runs the door as another user in a directory the door may not
// write, a hard link) the record is written in place: one 460-byte write at
// offset 0, then the file is cut to 460 bytes and flushed; the new record is
// whole at the front before anything after it goes. The temporary file has
// one fixed name per drop file (.LASTUS01.BBS.torvik-tmp beside LASTUS01.BBS),
// so a run killed in the middle leaves at most that one, which the next
// write-back replaces. Neither call writes a message: the caller does.
#pragma once

#include <sys/types.h>

#include <optional>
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

// False when the record could be put in place neither way (or the name holds
// no regular file); the old file is then left as it was.
bool WriteDropFile(std::string_view dosPath, const UserRecord& record);

// What decides how an existing drop file is written back.
struct DropFileIdentity {
  bool directoryWritable = true;  // we may create and rename in the file's directory
  nlink_t links = 1;
  bool ownerIsOurs = true;        // the file's owner is our effective user
  bool groupIsOurs = true;        // its group is our effective group or one of our groups
  bool mayChown = false;          // we may give a file any owner (root)
};
enum class WriteBack {
  kReplaceByRename,  // a new file that keeps every mark of the old one
  kWriteInPlace,
};
WriteBack ChooseWriteBack(const DropFileIdentity& identity) noexcept;
// How WriteDropFile would write back the regular file under dosPath now (a
// link's target); nothing when there is no regular file there.
std::optional<WriteBack> PlannedWriteBack(std::string_view dosPath);

// The sysop's line for a failed read (without line end).
std::string DropFileMessage(DropFileStatus status, std::string_view dosPath);

}  // namespace torvik
