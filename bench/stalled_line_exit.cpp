// stalled_line_exit - how long the built torvik takes to end and hand the
// record back when its line takes none of its output, as a board ends a door:
// SIGHUP, SIGTERM, or the caller's own Enter.
//
// The two lines that stall are those of the end-to-end test
// (e2e/stalled_line_run.h): a pty whose output is stopped, torvik at the
// refusal's prompt; an RFC 2217 server that stopped reading, torvik in the
// middle of a 256 KiB intro. Each round waits for that point on the console,
// then signals (or sends Enter from the caller's side) and times the exit.
// Goal: under 5 s from SIGHUP or SIGTERM to the exit with the drop file
// written; Enter leaves the held output to the drain's bound (5 s plus the
// backlog's time at the line's rate).
#include <csignal>
#include <cstdio>

#include "e2e/stalled_line_run.h"

namespace {

using namespace torvik::e2e;

constexpr double kGoalSeconds = 5.0;

// Seconds from the signal (or Enter) to the exit; negative when the run failed.
double SecondsToExit(const StalledRunEnd& end) {
  if (!end.reached || end.exitCode != 1 || end.recordHandedBack != end.recordGiven) return -1;
  return end.seconds;
}

double HeldPty(int signal) { return SecondsToExit(EndHeldPtyRun(signal)); }
double StalledServer(int signal) { return SecondsToExit(EndStalledServerRun(signal)); }

}  // namespace

int main() {
  bool met = true;
  const struct {
    const char* name;
    double (*run)(int);
    int signal;
    bool goal;
  } rounds[] = {
      {"pty held, SIGHUP", HeldPty, SIGHUP, true},
      {"pty held, SIGTERM", HeldPty, SIGTERM, true},
      {"pty held, Enter", HeldPty, 0, false},
      {"server stalled, SIGHUP", StalledServer, SIGHUP, true},
      {"server stalled, SIGTERM", StalledServer, SIGTERM, true},
  };
  for (const auto& round : rounds) {
    const double seconds = round.run(round.signal);
    if (seconds < 0) {
      std::printf("%-24s run failed\n", round.name);
      met = false;
      continue;
    }
    std::printf("%-24s %6.3f s to exit, record handed back%s\n", round.name, seconds,
                round.goal ? (seconds < kGoalSeconds ? " (goal < 5 s: met)" : " (goal < 5 s: NOT met)") : "");
    if (round.goal && seconds >= kGoalSeconds) met = false;
  }
  std::printf("goal %s\n", met ? "met" : "NOT met");
  return met ? 0 : 1;
}
