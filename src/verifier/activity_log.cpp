// activity_log.cpp - line format and append-mode writes of the log.
#include "verifier/activity_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos_files.h"
#include "platform/wall_clock.h"
#include "support/dates.h"
#include "support/outside_text.h"

namespace torvik {

namespace {
constexpr mode_t kNewLogMode = 0666;  // narrowed by the umask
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
  line += text;
  MaskControlBytes(std::span<char>(line).subspan(textStart));
  line += kLineEnd;
  return line;
}

ActivityLog::~ActivityLog() {
  if (fd_ >= 0) ::close(fd_);
}

bool ActivityLog::Open(std::string_view dosName) {
  std::string path = HostPath(dosName);
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, kNewLogMode);
  if (fd < 0) return false;
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
  return true;
}

void ActivityLog::Append(const std::string& bytes) {
  if (fd_ < 0) return;
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t put = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return;
    done += static_cast<std::size_t>(put);
  }
}

void ActivityLog::Line(std::string_view text) {
  // The date is read before the time, as the board's clock is.
  std::int32_t day = Today();
  std::int32_t seconds = SecondsNow();
  Append(FormatLogLine(day, seconds, text));
}

void ActivityLog::Close(std::string_view closeText) {
  if (fd_ < 0) return;
  std::int32_t day = Today();
  std::int32_t seconds = SecondsNow();
  // The Close line and the separating empty line leave in one write.
  Append(FormatLogLine(day, seconds, closeText) + std::string(kLineEnd));
  ::close(fd_);
  fd_ = -1;
}

}  // namespace torvik
