// log_file.h - one activity log read as it stands, also while a node is
// appending to it.
//
// Only whole lines are read: a line ends at its LF (the door ends each with
// CR LF, and writes each in one append). What follows the last LF is a line
// not yet whole, or one that a crash or a full disk cut short: it is handed
// back as the torn line, never read as an event. A line longer than any the
// door writes is cut at kMostLineBytes, the rest passed over to its LF, so a
// file that is no log cannot grow a line without bound. Only a regular file
// is read: a FIFO, a device or a directory fails at once, without waiting.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "support/dates.h"

namespace torvik {

// The stamp, 255 bytes of event text, the line end, and room to spare.
inline constexpr std::size_t kMostLineBytes = 1024;

struct LogFileRead {
  bool opened = false;
  int error = 0;  // errno when it did not open or a read failed
  bool readFailed = false;
  Date modified;     // the local date the file was last written
  std::string torn;  // what followed the last line end ("" for nothing)
};

// Hands each whole line, without its CR LF, to `line` in order.
LogFileRead ReadLogFile(const std::string& hostPath, const std::function<void(std::string_view)>& line);

}  // namespace torvik
