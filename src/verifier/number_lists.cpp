// number_lists.cpp - line rules of the translation, unwanted and toll lists.
#include "verifier/number_lists.h"

#include <string>

#include "platform/dos_files.h"
#include "platform/regular_file.h"
#include "support/dates.h"
#include "support/outside_text.h"
#include "verifier/text_lines.h"

namespace torvik {

namespace {
// Reads number lists whose lines may end in a ";" comment, and writes new entries in the same
// form. ApplyTranslations and ScanPrefixList walk a file line by line and pass each line's content
// to the small line rules, which work on strings alone. UnwantedLine builds an entry that
// ScanPrefixList can read back, and AppendListLine adds it to a file.
constexpr char kTab = '\t';
constexpr char kBlank = ' ';
constexpr char kComment = ';';
constexpr unsigned kNumberColumns = 17;
constexpr unsigned kNameColumns = 30;
constexpr std::string_view kStampSeparator = "; ";
constexpr std::string_view kDatePicture = "MM/DD ";
constexpr std::string_view kTimePicture = "HH:MM:SS";
constexpr std::string_view kLineEnd = "\r\n";
}  // namespace

PString ListLineContent(const PString& line) noexcept {
  Cursor pos = 1;
  return NextField(line, kComment, pos);
}

TranslationWords SplitTranslation(const PString& content) noexcept {
  PString words = content;
  // Tabs become blanks first because NextWord splits at a single separator character.
  ReplaceChar(words, kTab, kBlank);
  Cursor pos = 1;
  TranslationWords split;
  split.pattern = NextWord(words, kBlank, pos);
  split.replacement = NextWord(words, kBlank, pos);
  split.rest = TrimChar(RestFrom(words, pos), kBlank);
  return split;
}

PString PrefixEntry(const PString& content) noexcept { return TrimChar(content, kBlank); }

// Replaces the first occurrence only, wherever it stands in the number: pattern "555" with
// replacement "9" turns "12005551212" into "120091212".
void TranslateWithLine(const PString& content, PString& number) noexcept {
  const TranslationWords words = SplitTranslation(content);
  const PString& pattern = words.pattern;
  // An empty pattern would be found at position 0 and put the replacement in front of the number.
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
  // Each string starts with the empty string, so a blank or comment line would otherwise match
  // every number.
  if (entry.empty()) return false;
  return number.view().starts_with(entry.view());
}

// Lines apply in file order, each to the result of those before it, so reordering a list can
// change the outcome. The number is untouched when the file does not open.
bool ApplyTranslations(std::string_view dosPath, PString& number) {
  TextLineReader file;
  if (!file.Open(dosPath)) return false;
  PString line;
  while (file.ReadLine(line)) {
    PString content = ListLineContent(line);
    if (content.empty()) continue;
    TranslateWithLine(content, number);
  }
  return true;
}

// Stops at the first match, and keeps a list that cannot be opened apart from one without a match.
ListScan ScanPrefixList(std::string_view dosPath, const PString& number) {
  TextLineReader file;
  if (!file.Open(dosPath)) return ListScan::kCannotOpen;
  PString line;
  while (file.ReadLine(line)) {
    if (EntryMatches(ListLineContent(line), number)) return ListScan::kMatch;
  }
  return ListScan::kNoMatch;
}

PString UnwantedLine(const PString& number, const PString& userName, std::int32_t julianDay,
                     std::int32_t secondsOfDay) noexcept {
  PString line = PadRight(number, kNumberColumns, kBlank);
  // The separator's semicolon makes the date, time and name a comment, so reading the line back
  // yields just the padded number, whose blanks PrefixEntry trims.
  line.append(kStampSeparator);
  line.append(DateToStr(julianDay, PString(kDatePicture)).view());
  line.append(TimeToStr(secondsOfDay, PString(kTimePicture)).view());
  line.append(PadRight(userName, kNameColumns, kBlank).view());
  // The number was typed by the caller and the name came from the drop file:
  // neither may split the line or reach a terminal showing the list.
  MaskControlBytes(std::span<char>(line.data(), line.size()));
  return line;
}

bool AppendListLine(std::string_view dosPath, const PString& line) {
  FileDescriptor file = OpenForAppend(HostPath(dosPath));
  if (!file) return false;
  std::string bytes(line.view());
  // Joined to the line beforehand so that both go out through one WriteFully call.
  bytes += kLineEnd;
  return WriteFully(file.get(), bytes);
}

}  // namespace torvik
