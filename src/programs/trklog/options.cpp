// options.cpp - trklog's options read, each fault named.
#include "programs/trklog/options.h"

#include "support/dates.h"
#include "support/printable_name.h"
#include "support/whole_number.h"

namespace torvik {
namespace {

// The bound is also what lets the parsed number be cast to std::uint8_t without loss.
constexpr unsigned kMostNode = 255;
// The test is strictly below: 79 becomes 2079, 80 becomes 1980.
constexpr std::uint16_t kTwoDigitPivot = 80;  // as TORVIK.CFG reads a two-digit year

// The numbers of month/day/year, each all digits.
bool SlashedDate(const std::string& text, std::uint32_t (&fields)[3]) {
  std::size_t field = 0;
  std::size_t digits = 0;
  fields[0] = fields[1] = fields[2] = 0;
  for (char c : text) {
    if (c == '/') {
      // A slash must close a field that has digits, so "3//2026" fails at its second slash. A
      // third slash would raise field to 3 and is refused here, which keeps fields[field] inside
      // the array.
      if (digits == 0 || ++field > 2) return false;
      digits = 0;
    } else if (c >= '0' && c <= '9' && digits < 4) {
      // With at most four digits a field stays at 9999 or below, so the sum cannot overflow and
      // SinceDay may narrow it to 16 bits.
      fields[field] = fields[field] * 10 + static_cast<std::uint32_t>(c - '0');
      ++digits;
    } else {
      return false;
    }
  }
  // Both slashes must have been seen, and "3/5/" fails for want of a digit after the last.
  return field == 2 && digits > 0;
}

}  // namespace

std::int32_t SinceDay(const std::string& text) {
  if (const std::int32_t iso = JulianDayOfIsoDate(text); iso != 0) return iso;
  std::uint32_t fields[3];
  if (!SlashedDate(text, fields)) return 0;
  std::uint32_t year = fields[2];
  // The digits are counted in the text because the number has lost its leading zeros: "3/5/05" and
  // "3/5/0005" both give 5, but only the first is a short year and becomes 2005. SlashedDate has
  // already made sure there is a slash to find.
  const std::size_t yearDigits = text.size() - text.rfind('/') - 1;
  if (yearDigits <= 2) year += year < kTwoDigitPivot ? 2000 : 1900;
  if (yearDigits == 3) return 0;
  if (fields[0] < 1 || fields[0] > 12 || fields[1] < 1 || fields[1] > 31) return 0;
  const auto month = static_cast<std::uint16_t>(fields[0]);
  const auto day = static_cast<std::uint16_t>(fields[1]);
  const std::int32_t julian = JulianDay(month, day, static_cast<std::uint16_t>(year));
  // The range check above lets through days that a month lacks, such as 2/30/2026. Such a date is
  // refused because its julian day does not turn back into the same month, day and year.
  return CalendarDate(julian) == Date{month, day, static_cast<std::uint16_t>(year)} ? julian : 0;
}

// One pass from left to right that returns at the first fault. An option given twice keeps its
// last value. Conflicts between files and options wait until after the loop, since files may stand
// before or after the options.
ParsedRequest ParseLogRequest(const std::vector<std::string>& arguments) {
  LogRequest request;
  bool configGiven = false;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& word = arguments[i];
    // The empty test comes before word[0] is looked at. A lone "-" counts as a file name, so below
    // this point a word has at least two characters and word[1] can be read.
    if (optionsEnded || word.empty() || word[0] != '-' || word == "-") {
      request.files.push_back(word);
      continue;
    }
    if (word == "--") {
      optionsEnded = true;
      continue;
    }
    if (word == "-C" || word == "-c")
      return {std::nullopt, "-C wants the file joined to it, as torvik takes it: -CTORVIK.CFG"};
    if (word[1] == 'C' || word[1] == 'c') {
      request.configFile = word.substr(2);
      configGiven = true;
      continue;
    }
    // --name VALUE or --name=VALUE
    const std::size_t equals = word.find('=');
    const std::string name = word.substr(0, equals);
    // A value taken from the next word moves i past it, so the loop does not read it again as an
    // option or a file. "--since=" returns true with an empty text, which the caller has to judge.
    auto value = [&](std::string& out) {
      if (equals != std::string::npos) {
        out = word.substr(equals + 1);
        return true;
      }
      if (i + 1 >= arguments.size()) return false;
      out = arguments[++i];
      return true;
    };
    std::string text;
    // "--csv=x" does not match here and ends as an unknown option, since --csv takes no value.
    if (name == "--csv" && equals == std::string::npos) {
      if (request.form == LogRequest::Form::kScreen) return {std::nullopt, "--csv and --screen: give one of them"};
      request.form = LogRequest::Form::kCsv;
    } else if (name == "--screen") {
      if (!value(text) || text.empty()) return {std::nullopt, "--screen wants the name of the screen file"};
      if (request.form == LogRequest::Form::kCsv) return {std::nullopt, "--csv and --screen: give one of them"};
      request.form = LogRequest::Form::kScreen;
      request.screenName = text;
    } else if (name == "--since") {
      if (!value(text)) return {std::nullopt, "--since wants a date (YYYY-MM-DD or month/day/year)"};
      request.sinceDay = SinceDay(text);
      // 0 in sinceDay means every day, so a bad date must stop here or it would quietly count all
      // calls.
      if (request.sinceDay == 0) {
        return {std::nullopt, "--since " + PrintableName(text) + ": not a date (YYYY-MM-DD or month/day/year)"};
      }
    } else if (name == "--node") {
      if (!value(text)) return {std::nullopt, "--node wants a node number, 0 to 255"};
      const std::optional<std::uint32_t> node = WholeNumber(text, kMostNode);
      if (!node) return {std::nullopt, "--node " + PrintableName(text) + ": not a node number, 0 to 255"};
      request.node = static_cast<std::uint8_t>(*node);
    } else {
      return {std::nullopt, "unknown option " + PrintableName(word)};
    }
  }
  // The flag is needed because -CTORVIK.CFG leaves configFile equal to its default, and comparing
  // names would miss it.
  if (!request.files.empty() && configGiven) {
    return {std::nullopt, "-C and log files: the configuration names the logs, or the files do"};
  }
  // This tests whether a node was given, not its value, so "--node 0" conflicts with files too.
  if (!request.files.empty() && request.node) {
    return {std::nullopt, "--node reads the node's log that the configuration names: give no files with it"};
  }
  return {request, {}};
}

}  // namespace torvik
