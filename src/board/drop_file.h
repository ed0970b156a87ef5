// drop_file.h - the drop file (LASTUSER.BBS): the one user record that the
// board hands to the verifier and takes back from it.
//
// Reading takes the file's 460 bytes; a file that holds less is refused
// whole, so the verifier never goes on with part of a record, and so is a
// file that holds more: a drop file is one record, and a longer file under
// the name (USER.BBS named by a slip) is no drop file the verifier knows, so
// it is left as it is rather than have its first record changed. Only a
// regular file is read or written: a FIFO, a device or a directory under the
// name is refused at once.
//
// Writing keeps the board's file what it was: the same file, with the same
// owner, group, permissions and links, and never shorter. Where a new file
// can carry all of that (the directory is writable to us, the file has one
// link, holds no more than one record, and its owner and group are ours or
// we may give them), the record goes to a temporary file beside it, which is
// flushed to disk and renamed over the old one, so a crash or a power loss
// leaves the old record or the new one. Otherwise (a board that runs the
// door as another user in a directory the door may not write, a hard link, a
// file that has grown past one record meanwhile) the record is written in
// place: one 460-byte write at offset 0, then flushed; whatever follows the
// first 460 bytes is left as it is. A write in place that the system takes
// only part of (a full disk, a file-size limit) has the bytes it changed put
// back, so a failed write-back leaves the board's record as it was. The
// temporary file has one fixed name per drop file (.LASTUS01.BBS.torvik-tmp
// beside LASTUS01.BBS), so a run killed in the middle leaves at most that
// one, which the next write-back replaces. Neither call writes a message:
// the caller does.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

#include "board/user_record.h"

namespace torvik {

enum class DropFileStatus {
  kRead,
  kCannotOpen,    // missing, unreadable, or not a regular file
  kShortRecord,   // fewer than 460 bytes
  kNotOneRecord,  // more than 460 bytes
};

// dosPath is MAX_DIR + DROPFILE as configured; record is left as it was unless kRead.
DropFileStatus ReadDropFile(std::string_view dosPath, UserRecord& record);

// The drop file and the user file are one file (the same name, or a link of
// either kind to the other): the board's users would be at stake.
bool DropFileIsUserFile(std::string_view dropDosPath, std::string_view userDosPath);

enum class DropWriteStatus {
  kWritten,
  kCannotOpen,   // no regular file there that could be written or made
  kWriteFailed,  // opened, and the record did not go in whole; the old bytes are back
};
DropWriteStatus WriteDropFile(std::string_view dosPath, const UserRecord& record);

// What decides how an existing drop file is written back.
struct DropFileIdentity {
  bool directoryWritable = true;  // we may create and rename in the file's directory
  nlink_t links = 1;
  bool ownerIsOurs = true;  // the file's owner is our effective user
  bool groupIsOurs = true;  // its group is our effective group or one of our groups
  bool mayChown = false;    // we may give a file any owner (root)
};
enum class WriteBack {
  kReplaceByRename,  // a new file that keeps every mark of the old one
  kWriteInPlace,
};
WriteBack ChooseWriteBack(const DropFileIdentity& identity) noexcept;
// How WriteDropFile would write back the regular file under dosPath now (a
// link's target); nothing when there is no regular file there.
std::optional<WriteBack> PlannedWriteBack(std::string_view dosPath);

// The sysop's lines (without line end): a failed read, a drop file that is
// the user file, a failed write-back.
std::string DropFileMessage(DropFileStatus status, std::string_view dosPath);
std::string DropFileIsUserFileMessage(std::string_view dropDosPath, std::string_view userDosPath);
std::string DropWriteMessage(DropWriteStatus status, std::string_view dosPath);

}  // namespace torvik
