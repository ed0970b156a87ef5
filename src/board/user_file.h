// user_file.h - the board's user file (USER.BBS), read for the duplicate check.
//
// The file is a plain run of 460-byte user records. The scan compares each
// whole record's VerifiedPhone with the number, byte for byte; a partial
// record at the end of a file whose size is not a multiple of 460 is never
// compared. The file is only read, and closed before the call returns.
//
// A user file may be large (a board of many users, or a name that leads to
// something huge): between blocks the scan asks whether to stop, so a caught
// signal ends it within one block instead of after the whole file.
#pragma once

#include <functional>
#include <string_view>

#include "support/pstring.h"

namespace torvik {

enum class DuplicateScan {
  kCannotOpen,
  kNotFound,
  kFound,
  kStopped,  // asked to stop before the end; nothing is known
};

struct DuplicateResult {
  DuplicateScan scan = DuplicateScan::kNotFound;
  PString userName;  // of the first matching record
};

// dosPath is MAX_DIR + USERFILE; stop, when given, is asked before each block.
DuplicateResult FindDuplicatePhone(std::string_view dosPath, const PString& number,
                                   const std::function<bool()>& stop = {});

}  // namespace torvik
