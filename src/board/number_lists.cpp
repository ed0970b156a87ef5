// number_lists.cpp - line rules of the translation, unwanted and toll lists.
#include "board/number_lists.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "board/text_lines.h"
#include "platform/dos_files.h"
#include "platform/regular_file.h"
#include "support/ascii.h"
#include "support/dates.h"
#include "support/outside_text.h"

namespace torvik {

namespace {
constexpr char kComment = ';';
constexpr unsigned kNumberColumns = 17;
constexpr unsigned kNameColumns = 30;
constexpr std::string_view kStampSeparator = "; ";
constexpr std::string_view kDatePicture = "MM/DD ";
constexpr std::string_view kTimePicture = "HH:MM:SS";
constexpr std::string_view kLineEnd = "\r\n";
// Bytes read back from the end of a list to find its last line's ";".
constexpr std::size_t kTailBytes = 4096;

// The file's last line has no line end, and a ";" within what the reader
// counts of it (its first 255 bytes): the entry before it is whole. A file
// that cannot be read back counts as ending well.
bool EndsInAnUnendedWholeLine(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0 || info.st_size <= 0) return false;
  const std::size_t size = static_cast<std::size_t>(info.st_size);
  const std::size_t length = std::min(size, kTailBytes);
  std::string tail(length, '\0');
  const ssize_t got = ::pread(fd, tail.data(), length, static_cast<off_t>(size - length));
  if (got != static_cast<ssize_t>(length)) return false;
  if (tail.back() == kCarriageReturn || tail.back() == kLineFeed) return false;
  const std::size_t end = tail.find_last_of("\r\n\x1A");
  if (end == std::string::npos && length < size) return false;  // a line longer than the tail: not worth guessing
  const std::string_view last = std::string_view(tail).substr(end == std::string::npos ? 0 : end + 1);
  if (end != std::string::npos && tail[end] == kCtrlZ) return false;  // past the DOS end mark nothing is read
  return last.substr(0, PString::kMaxLength).find(kComment) != std::string_view::npos;
}
}  // namespace

PString ListLineContent(const PString& line, bool torn) noexcept {
  if (torn && line.view().find(kComment) == std::string_view::npos) return {};
  Cursor pos = 1;
  return NextField(line, kComment, pos);
}

TranslationWords SplitTranslation(const PString& content) noexcept {
  PString words = content;
  ReplaceChar(words, kTab, ' ');
  Cursor pos = 1;
  TranslationWords split;
  split.pattern = NextWord(words, ' ', pos);
  split.replacement = NextWord(words, ' ', pos);
  split.rest = TrimChar(RestFrom(words, pos), ' ');
  return split;
}

PString PrefixEntry(const PString& content) noexcept { return TrimChar(content, ' '); }

void TranslateWithLine(const PString& content, PString& number) noexcept {
  const TranslationWords words = SplitTranslation(content);
  const PString& pattern = words.pattern;
  if (pattern.empty()) return;
  std::string_view::size_type at = number.view().find(pattern.view());
  if (at == std::string_view::npos) return;
  PString result(number.view().substr(0, at));
  result.append(words.replacement.view());
  result.append(number.view().substr(at + pattern.size()));
  number = result;
}

bool EntryMatches(const PString& content, const PString& number) noexcept {
  PString entry = PrefixEntry(content);
  if (entry.empty()) return false;
  return number.view().starts_with(entry.view());
}

bool ApplyTranslations(std::string_view dosPath, PString& number) {
  TextLineReader file;
  if (!file.Open(dosPath)) return false;
  PString line;
  while (file.ReadLine(line)) {
    PString content = ListLineContent(line, file.Torn());
    if (content.empty()) continue;
    TranslateWithLine(content, number);
  }
  return true;
}

ListScan ScanPrefixList(std::string_view dosPath, const PString& number) {
  TextLineReader file;
  if (!file.Open(dosPath)) return ListScan::kCannotOpen;
  PString line;
  while (file.ReadLine(line)) {
    if (EntryMatches(ListLineContent(line, file.Torn()), number)) return ListScan::kMatch;
  }
  return ListScan::kNoMatch;
}

PString UnwantedLine(const PString& number, const PString& userName, std::int32_t julianDay,
                     std::int32_t secondsOfDay) noexcept {
  PString line = PadRight(number, kNumberColumns, ' ');
  line.append(kStampSeparator);
  line.append(DateToStr(julianDay, PString(kDatePicture)).view());
  line.append(TimeToStr(secondsOfDay, PString(kTimePicture)).view());
  line.append(PadRight(userName, kNameColumns, ' ').view());
  // The number was typed by the caller and the name came from the drop file:
  // neither may split the line or reach a terminal showing the list.
  MaskControlBytes(std::span<char>(line.data(), line.size()));
  return line;
}

ListAppend AppendListLine(std::string_view dosPath, const PString& line) {
  const std::string hostPath = HostPath(dosPath);
  // Read and write, to look at the last line; a list we may only write to
  // is appended to all the same.
  FileDescriptor file = OpenRegularFile(hostPath, O_RDWR | O_APPEND | O_CREAT);
  if (!file && errno != EISDIR && errno != ENXIO) file = OpenForAppend(hostPath);
  if (!file) return ListAppend::kCannotOpen;
  std::string bytes;
  if (EndsInAnUnendedWholeLine(file.get())) bytes += kLineEnd;
  bytes += line.view();
  bytes += kLineEnd;
  return AppendWhole(file.get(), bytes) ? ListAppend::kAppended : ListAppend::kWriteFailed;
}

}  // namespace torvik
