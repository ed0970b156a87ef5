// activity_log.cpp - line format and append-mode writes of the log.
#include "board/activity_log.h"

#include <utility>

#include "platform/dos_files.h"
#include "platform/wall_clock.h"
#include "support/dates.h"
#include "support/outside_text.h"

namespace torvik {

namespace {
constexpr std::string_view kDatePicture = "+ DD NNN ";
constexpr std::string_view kTimePicture = "HH:MM:SS ";
constexpr std::string_view kTag = "TRK  ";
constexpr std::string_view kLineEnd = "\r\n";
}  // namespace

std::string FormatLogLine(std::int32_t julianDay, std::int32_t secondsOfDay, std::string_view text) {
  std::string line(DateToStr(julianDay, PString(kDatePicture)).view());
  line += TimeToStr(secondsOfDay, PString(kTimePicture)).view();
  line += kTag;
  // Event texts carry names, numbers and modem answers from outside; none of
  // their bytes may end the line early or act on a terminal showing the log.
  std::size_t textStart = line.size();
  line += text.substr(0, PString::kMaxLength);
  MaskControlBytes(std::span<char>(line).subspan(textStart));
  line += kLineEnd;
  return line;
}

std::string LogOpenMessage(std::string_view dosName) { return "Unable to open or create " + std::string(dosName); }

bool ActivityLog::Open(std::string_view dosName) {
  FileDescriptor file = OpenForAppend(HostPath(dosName));
  if (!file) return false;
  file_ = std::move(file);
  return true;
}

void ActivityLog::Append(const std::string& bytes) {
  if (file_) AppendWhole(file_.get(), bytes);
}

void ActivityLog::Line(std::string_view text) {
  // The date is read before the time, as the board's clock is.
  std::int32_t day = Today();
  std::int32_t seconds = SecondsNow();
  Append(FormatLogLine(day, seconds, text));
}

void ActivityLog::Close(std::string_view closeText) {
  if (!file_) return;
  std::int32_t day = Today();
  std::int32_t seconds = SecondsNow();
  // The Close line and the separating empty line leave in one write.
  Append(FormatLogLine(day, seconds, closeText) + std::string(kLineEnd));
  file_.Close();
}

}  // namespace torvik
