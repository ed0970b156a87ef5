// options.h - trklog's command line: which logs, which days, which form.
//
//   trklog [-Cfile] [--node N] [--since DATE] [--csv | --screen NAME]
//   trklog [--since DATE] [--csv | --screen NAME] FILE...
//
// --help and --version given alone are answered before this reads anything.
// -C names the configuration as for torvik (value joined to the switch,
// default TORVIK.CFG); its LOGFILE gives the logs. Files given instead are
// read as they are, and then neither -C nor --node may be given. An option's
// value follows it as the next word or after "=". "--" ends the options.
// DATE is YYYY-MM-DD or month/day/year (3/5/2026; a two-digit year below 80
// is 20xx, as in TORVIK.CFG). Pure: nothing is opened.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace torvik {

struct LogRequest {
  enum class Form { kTables, kCsv, kScreen };
  std::string configFile = "TORVIK.CFG";
  std::vector<std::string> files;
  std::optional<std::uint8_t> node;
  std::int32_t sinceDay = 0;  // julian; 0 for every day
  Form form = Form::kTables;
  std::string screenName;
};

struct ParsedRequest {
  std::optional<LogRequest> request;
  std::string error;  // what was wrong, when there is no request
};
ParsedRequest ParseLogRequest(const std::vector<std::string>& arguments);

// A --since value as a julian day; 0 for a date of neither form.
std::int32_t SinceDay(const std::string& text);

}  // namespace torvik
