// activity_log.h - the activity log (TORVIK.LOG): one stamped line per event.
//
// A line reads "+ DD NNN HH:MM:SS TRK  " followed by the event text and CR LF
// (day, three-letter month, 24-hour time); the text is cut at 255 characters,
// as every string the verifier builds is. The log is opened for appending,
// created when missing, and every line goes out in one append-mode write, so
// nodes that share a log never mix their lines and each line is in the file
// the moment it is logged. A line goes in whole or not at all: one that the
// system takes only part of (a full disk, a file-size limit) is cut back off
// the file (platform/regular_file.h). Only a regular file is taken as the log: a FIFO, a
// device or a directory under its name fails Open() at once. The log is only
// written, never read.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/regular_file.h"

namespace torvik {

// The whole line, CR LF included, for the julian day and the seconds since
// midnight; of text its first 255 characters, every control byte written as "?".
std::string FormatLogLine(std::int32_t julianDay, std::int32_t secondsOfDay, std::string_view text);

// The sysop's line when the log can neither be opened nor created.
std::string LogOpenMessage(std::string_view dosName);

class ActivityLog {
 public:
  ActivityLog() = default;
  ActivityLog(const ActivityLog&) = delete;
  ActivityLog& operator=(const ActivityLog&) = delete;

  // Opens the log named as the sysop gave it (no directory put in front);
  // false when it can neither be opened nor created.
  bool Open(std::string_view dosName);
  bool IsOpen() const noexcept { return file_.IsOpen(); }
  // One line stamped with the wall clock's date and time of this moment.
  // Write errors are not reported: a full disk must not stop a call.
  void Line(std::string_view text);
  // The closing line, then the empty line that separates calls, then closes.
  void Close(std::string_view closeText);

 private:
  void Append(const std::string& bytes);

  FileDescriptor file_;
};

}  // namespace torvik
