// The list rules against models of them: one translation line, one unwanted
// or toll entry, a whole translation list and a prefix list read from a file
// (a torn last line read only before its ";"), and the appended unwanted line.
//
// Input: a number, a user name, then the list file, parted by NUL bytes.
#include <cstdint>
#include <string>
#include <vector>

#include "board/number_lists.h"
#include "fuzz_support.h"
#include "line_lists.h"
#include "support/dates.h"

namespace {

using torvik::PString;

std::string_view Content(std::string_view line) { return line.substr(0, line.find(';')); }

// Blank-parted words, as many blanks as may stand between them.
std::vector<std::string> Words(std::string_view s) {
  std::vector<std::string> words;
  std::size_t at = 0;
  while ((at = s.find_first_not_of(' ', at)) != std::string_view::npos) {
    std::size_t end = s.find(' ', at);
    words.emplace_back(s.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
    at = end;
  }
  return words;
}

// Tabs are blanks; the first word is replaced by the second (or removed) at
// its first place in the number.
std::string ModelTranslate(std::string content, std::string number) {
  for (char& c : content) {
    if (c == '\t') c = ' ';
  }
  std::vector<std::string> words = Words(content);
  if (words.empty()) return number;
  std::size_t at = number.find(words[0]);
  if (at == std::string::npos) return number;
  number.replace(at, words[0].size(), words.size() > 1 ? words[1] : std::string());
  return number.substr(0, PString::kMaxLength);
}

// Blanks around the entry go, tabs stay; the number must begin with it.
bool ModelMatches(std::string_view content, std::string_view number) {
  std::size_t first = content.find_first_not_of(' ');
  if (first == std::string_view::npos) return false;
  std::string_view entry = content.substr(first, content.find_last_not_of(' ') - first + 1);
  return number.starts_with(entry);
}

std::string_view NextPart(std::string_view& rest) {
  std::size_t nul = rest.find('\0');
  std::string_view part = rest.substr(0, nul);
  rest = nul == std::string_view::npos ? std::string_view() : rest.substr(nul + 1);
  return part.substr(0, PString::kMaxLength);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static torvik::fuzz::MemoryFile file;
  std::string_view rest = torvik::fuzz::AsText(data, size);
  const std::string number(NextPart(rest));
  const PString name(NextPart(rest));
  const std::string_view list = rest;
  const std::vector<std::string> lines = torvik::fuzz::ModelSysopLines(list);

  // Each line on its own, then the list as a file.
  std::string translated = number;
  bool matched = false;
  const bool lastTorn = torvik::fuzz::ModelLastLineTorn(list);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    // A torn last line counts only when it holds a ";", and then before it.
    const bool skipped = lastTorn && i + 1 == lines.size() && line.find(';') == std::string::npos;
    const PString content(skipped ? std::string_view() : Content(line));
    PString one(number);
    torvik::TranslateWithLine(content, one);
    FUZZ_CHECK(one.view() == ModelTranslate(content.str(), number));
    FUZZ_CHECK(torvik::EntryMatches(content, PString(number)) == ModelMatches(content.view(), number));
    if (!content.empty()) translated = ModelTranslate(content.str(), translated);
    matched = matched || ModelMatches(content.view(), number);
  }
  const std::string& path = file.Hold(list);
  PString whole(number);
  FUZZ_CHECK(torvik::ApplyTranslations(path, whole));
  FUZZ_CHECK(whole.view() == translated);
  FUZZ_CHECK(torvik::ScanPrefixList(path, PString(number)) ==
             (matched ? torvik::ListScan::kMatch : torvik::ListScan::kNoMatch));

  // The appended line: no control byte of the number or the name.
  const PString line = torvik::UnwantedLine(PString(number), name, torvik::JulianDay(3, 5, 2026), 3600);
  for (char c : line.view()) FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20 && c != '\x7F');
  // Both are cut to or filled up to their columns: 17, the stamp, 30.
  FUZZ_CHECK(line.size() == 63);
  FUZZ_CHECK(line.view().substr(17, 16) == "; 03/05 01:00:00");
  for (std::size_t i = 0; i < 17; ++i) {
    const char c = i < number.size() ? number[i] : ' ';
    FUZZ_CHECK(line[i] == c || (line[i] == '?' && (static_cast<unsigned char>(c) < 0x20 || c == '\x7F')));
  }
  return 0;
}
