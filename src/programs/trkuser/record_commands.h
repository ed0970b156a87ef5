// record_commands.h - what trkuser does with Maximus user records: shows
// each record of a file field by field, shows the fields that differ between
// two records, and makes a record from --FIELD VALUE options, written as a
// file of its own or added at the end of one. Each command prints its own
// output and messages (on standard error, "trkuser: ...") and returns false
// when it failed: a file that cannot be read or written, a file that ends in
// part of a record, an option refused.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "board/user_record.h"
#include "programs/trkuser/user_record_fields.h"
#include "support/dates.h"

namespace torvik::trkuser {

// Every record of the file, or "no records"; false when it cannot be read or
// ends in part of one. Only a regular file is read.
bool ShowFile(const std::string& path, TextForm form = TextForm::kEscaped);
// The fields that differ between the first records of two files, and how
// many other bytes differ.
bool ShowChanges(const std::string& beforePath, const std::string& afterPath, TextForm form = TextForm::kEscaped);
// The record that --FIELD VALUE pairs make, every byte no option names zero;
// nothing after a message when an option names no field (unknownField set,
// so that the usage can follow) or a value does not fit its field.
std::optional<UserRecord> RecordFromOptions(std::span<const std::string> options, const Date& today, bool& unknownField,
                                            TextForm form = TextForm::kEscaped);
// The file made anew with the one record, as a drop file is written; refused
// for a file of more than one record (a USER.BBS named by a slip).
bool MakeFile(const std::string& path, const UserRecord& record);
// The record added at the file's end in one write; refused for a file that
// does not end with a whole record.
bool AddRecord(const std::string& path, const UserRecord& record);

}  // namespace torvik::trkuser
