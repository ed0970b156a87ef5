// main.cpp - the set-up check a sysop runs before going live: the
// switches the board gives torvik, then one line per finding and a summary.
// Exit code 0 when a run has everything it needs, 1 otherwise.
#include <pwd.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/serial/fossil.h"
#include "platform/serial/line_driver.h"
#include "platform/signals.h"
#include "platform/standard_options.h"
#include "platform/wall_clock.h"
#include "programs/trkcheck/config_check.h"
#include "support/escaped_text.h"
#include "support/printable_name.h"

namespace {

constexpr int kExitReady = 0;
constexpr int kExitNotReady = 1;

constexpr torvik::ProgramText kProgram{"trkcheck",
                                       "usage: trkcheck [-Pn] [-Bn] [-Sn] [-Nn] [-Cname]\n"
                                       "  the switches the board gives torvik: -P the port (its line is opened and\n"
                                       "  closed again), -N the node, -C the configuration file (default TORVIK.CFG)\n"
                                       "  nothing is written; exit code 0 when a run has everything it needs\n"};
// torvik's switches have one minus: two start an option of ours.
constexpr std::string_view kOwnOptionMark = "--";

void Put(const std::string& line) {
  std::fputs(line.c_str(), stdout);
  std::fputc('\n', stdout);
}

// Every file and directory is judged with our own rights, which are the
// door's only when the sysop runs the check as the board runs torvik.
std::string WhoChecks() {
  const uid_t user = ::geteuid();
  const passwd* entry = ::getpwuid(user);
  const std::string name = entry != nullptr ? std::string(entry->pw_name) : "uid " + std::to_string(user);
  return "checked with the rights of " + name + ": run trkcheck as the user the board runs torvik as";
}

}  // namespace

int main(int argc, char** argv) {
  using namespace torvik;
  if (const std::optional<int> answered = AnswerHelpOrVersion(argc, argv, kProgram)) return *answered;
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  for (const std::string& argument : arguments) {
    if (argument.starts_with(kOwnOptionMark)) {
      return ReportUsageError(kProgram,
                              "unknown option " + VisibleText(argument) + " (--help and --version stand alone)");
    }
  }

  // A signal lets an open line be closed, and so put back, before the end.
  InstallSignalFlags();
  std::signal(SIGPIPE, SIG_IGN);
  LineDriver driver;
  ScopedFossilDriver installed(&driver);

  CheckSetup setup{arguments, TodayDate(), [](const std::string& variable) { return std::getenv(variable.c_str()); }};
  const Checklist list = CheckBoard(setup);
  Put(FormatFinding({Mark::kInfo, PrintableName(WhoChecks())}));
  for (const Finding& finding : list.findings()) Put(FormatFinding(finding));
  Put(SummaryLine(list));
  std::fflush(stdout);
  if (PendingSignal() != 0) return kExitNotReady;
  return list.Ready() ? kExitReady : kExitNotReady;
}
