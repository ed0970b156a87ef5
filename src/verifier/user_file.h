// user_file.h - the board's user file (USER.BBS), read for the duplicate check.
//
// The file is a plain run of 460-byte user records. The scan compares each
// whole record's VerifiedPhone with the number, byte for byte; a partial
// record at the end of a file whose size is not a multiple of 460 is never
// compared. The file is only read, and closed before the call returns.
#pragma once

#include <string_view>

#include "support/pstring.h"

namespace torvik {

enum class DuplicateScan {
  kCannotOpen,
  kNotFound,
  kFound,
};

struct DuplicateResult {
  DuplicateScan scan = DuplicateScan::kNotFound;
  PString userName;  // of the first matching record
};

// dosPath is MAX_DIR + USERFILE.
DuplicateResult FindDuplicatePhone(std::string_view dosPath, const PString& number);

}  // namespace torvik
