// main.cpp - trklog, what the door has done: the activity logs of every node
// read and summed up by day, by number called back and by caller, as tables,
// as CSV or as a screen file for a bulletin. Notes on what was not counted
// (a torn last line, a call still on line, lines that are no log's) go to
// standard error. Exit code 0; 1 when a log or the configuration cannot be
// read or the screen cannot be written; 2 for a usage error.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "board/verifier_config.h"
#include "platform/console/terminal_console.h"
#include "platform/dos_files.h"
#include "platform/replace_file.h"
#include "platform/standard_options.h"
#include "platform/wall_clock.h"
#include "programs/trklog/call_record.h"
#include "programs/trklog/call_summary.h"
#include "programs/trklog/log_file.h"
#include "programs/trklog/log_sources.h"
#include "programs/trklog/options.h"
#include "programs/trklog/summary_report.h"
#include "support/dos_name.h"
#include "support/printable_name.h"

namespace {

using namespace torvik;

constexpr int kExitDone = 0;
constexpr int kExitFailed = 1;
constexpr char kUsage[] =
    "usage: trklog [-Cfile] [--node N] [--since DATE] [--csv | --screen NAME]\n"
    "       trklog [--since DATE] [--csv | --screen NAME] LOG...\n"
    "  the activity logs that TORVIK.CFG's LOGFILE names for every node (-C: another\n"
    "  configuration), or the logs given, summed up: calls and their ends by day, the\n"
    "  numbers called back most, the callers who failed more than once\n"
    "  --node N        only node N's log      --since DATE  calls from DATE on\n"
    "  --csv           CSV for scripts         --screen NAME  a screen file (.SCR)\n"
    "  DATE is YYYY-MM-DD or month/day/year\n";
constexpr char kScreenExtension[] = ".SCR";
// How much of a torn line a note quotes.
constexpr std::size_t kQuotedBytes = 40;

void Note(const std::string& text) { std::fprintf(stderr, "trklog: %s\n", text.c_str()); }

// Every log's calls, and notes on what was not counted; false when a log
// could not be read.
bool ReadLogs(const std::vector<LogSource>& logs, std::vector<CallRecord>& calls, bool utf8) {
  bool ok = true;
  for (const LogSource& log : logs) {
    const std::string shown = PrintableName(log.shownName);
    CallReader reader(log.node);
    const LogFileRead read = ReadLogFile(log.hostPath, [&](std::string_view line) { reader.Line(line); });
    if (!read.opened || read.readFailed) {
      Note("unable to read " + shown + ": " + std::strerror(read.error));
      ok = false;
      if (!read.opened) continue;
    }
    std::vector<CallRecord> found = reader.Finish(read.modified);
    calls.insert(calls.end(), found.begin(), found.end());
    if (!read.torn.empty()) {
      Note(shown + ": the last line is torn (no line end yet), not counted: \"" +
           TerminalText(read.torn.substr(0, kQuotedBytes), utf8) + (read.torn.size() > kQuotedBytes ? "...\"" : "\""));
    }
    if (reader.StillOpen()) Note(shown + ": its last call has no Close line yet (on line now?), not counted");
    if (reader.UnstampedLines() != 0) {
      Note(shown + ": " + std::to_string(reader.UnstampedLines()) + " line(s) of no log's form, passed over");
    }
  }
  return ok;
}

int WriteScreen(const std::string& name, const std::vector<ReportRow>& rows) {
  PString dosName(name);
  dosName = JoinDosName(SplitDosName(dosName), PString(kScreenExtension));
  const std::string host = HostPath(dosName.view());
  // A name of this process's own beside the screen, so that two runs at once never share it.
  const std::size_t slash = host.rfind('/');
  const std::string temporary =
      host.substr(0, slash + 1) + "." + host.substr(slash + 1) + ".trklog-" + std::to_string(::getpid());
  if (ReplaceFile(host, temporary, ScreenFile(rows)) != ReplaceStatus::kReplaced) {
    Note("unable to write " + PrintableName(dosName.str()) + ": " + std::strerror(errno));
    return kExitFailed;
  }
  return kExitDone;
}

}  // namespace

int main(int argc, char** argv) {
  const ProgramText program{"trklog", kUsage};
  if (const std::optional<int> answered = AnswerHelpOrVersion(argc, argv, program)) return *answered;
  const ParsedRequest parsed = ParseLogRequest(std::vector<std::string>(argv + 1, argv + argc));
  if (!parsed.request) return ReportUsageError(program, parsed.error);
  const LogRequest& request = *parsed.request;
  const bool utf8 = LocaleIsUtf8();

  std::vector<LogSource> logs;
  if (!request.files.empty()) {
    for (const std::string& file : request.files) logs.push_back({file, file, 0});
  } else {
    VerifierConfig config;
    config.ConfigFileName = PString(request.configFile);
    const ConfigResult read = ReadConfig(config, TodayDate());
    // LOCAL_AREA does not name the logs: a configuration without it still does.
    if (read.status != ConfigStatus::kRead && read.status != ConfigStatus::kBadLocalArea) {
      Note(PrintableName(ConfigErrorMessage(read, config.ConfigFileName)));
      return kExitFailed;
    }
    logs = ConfiguredLogs(config, request.node);
    if (logs.empty()) {
      Note("no log of LOGFILE " + PrintableName(config.LOGFILE.str()) +
           (request.node ? " for node " + std::to_string(*request.node) : std::string(" for any node")) +
           " is there (relative names are taken from the current directory, as torvik takes them)");
      return kExitFailed;
    }
  }

  std::vector<CallRecord> calls;
  const bool allRead = ReadLogs(logs, calls, utf8);
  const Summary summary = Summarise(std::move(calls), request.sinceDay);
  int exitCode = allRead ? kExitDone : kExitFailed;
  switch (request.form) {
    case LogRequest::Form::kTables:
      for (const ReportRow& row : SummaryRows(summary, false))
        std::fputs(TerminalText(row.text + "\n", utf8).c_str(), stdout);
      break;
    case LogRequest::Form::kCsv:
      std::fputs(TerminalText(SummaryCsv(summary), utf8).c_str(), stdout);
      break;
    case LogRequest::Form::kScreen:
      if (WriteScreen(request.screenName, SummaryRows(summary, true)) != kExitDone) exitCode = kExitFailed;
      break;
  }
  if (std::fflush(stdout) != 0) exitCode = kExitFailed;
  return exitCode;
}
