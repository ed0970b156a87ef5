// log_file.cpp - a log's whole lines, block by block; the torn rest kept apart.
#include "programs/trklog/log_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <ctime>
#include <vector>

#include "platform/regular_file.h"

namespace torvik {
namespace {

constexpr std::size_t kReadBlock = 64 * 1024;

Date LocalDate(std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  return Date{static_cast<std::uint16_t>(local.tm_mon + 1), static_cast<std::uint16_t>(local.tm_mday),
              static_cast<std::uint16_t>(local.tm_year + 1900)};
}

}  // namespace

LogFileRead ReadLogFile(const std::string& hostPath, const std::function<void(std::string_view)>& line) {
  LogFileRead read;
  FileDescriptor file = OpenRegularFile(hostPath, O_RDONLY);
  if (!file) {
    read.error = errno;
    return read;
  }
  read.opened = true;
  std::string pending;    // the line read so far, at most kMostLineBytes
  bool overlong = false;  // pending was cut: the rest up to its LF is passed over
  std::vector<char> block(kReadBlock);
  for (;;) {
    const ssize_t got = ReadBlock(file.get(), block.data(), block.size());
    if (got < 0) {
      read.readFailed = true;
      read.error = errno;
      break;
    }
    if (got == 0) break;
    std::string_view bytes(block.data(), static_cast<std::size_t>(got));
    while (!bytes.empty()) {
      const std::size_t end = bytes.find('\n');
      const std::string_view part = bytes.substr(0, end);
      if (!overlong) {
        const std::size_t room = kMostLineBytes - pending.size();
        pending.append(part.substr(0, room));
        overlong = part.size() > room;
      }
      if (end == std::string_view::npos) break;
      if (!pending.empty() && pending.back() == '\r') pending.pop_back();
      line(pending);
      pending.clear();
      overlong = false;
      bytes.remove_prefix(end + 1);
    }
  }
  read.torn = std::move(pending);
  // Taken after the last read: a line appended meanwhile is then already
  // of that date or before it.
  struct stat info {};
  read.modified = ::fstat(file.get(), &info) == 0 ? LocalDate(info.st_mtime) : LocalDate(std::time(nullptr));
  return read;
}

}  // namespace torvik
