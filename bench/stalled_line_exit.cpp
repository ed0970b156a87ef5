// stalled_line_exit - how long the built torvik takes to end and hand the
// record back when its line takes none of its output (flow control held for
// good), as a board ends a door: SIGHUP, SIGTERM, or the caller's own Enter.
//
// Each round starts torvik for an already verified caller on a pty line whose
// output is stopped, waits for the refusal's prompt on the console, then
// signals (or sends Enter from the caller's side) and times the exit.
// Goal: under 5 s from SIGHUP or SIGTERM to the exit with the drop file
// written; Enter leaves the held output to the drain's bound (5 s plus the
// backlog's time at the line's rate).
#include <csignal>
#include <chrono>
#include <cstdio>
#include <string>

#include "e2e/test_torvik_process.h"

namespace {

using namespace torvik::e2e;
using Seconds = std::chrono::duration<double>;

constexpr double kGoalSeconds = 5.0;

// Seconds from the signal (0: Enter) to the exit; negative when the run failed.
double TimedEnd(int signal) {
  BoardTree board;
  board.WriteConfig();
  const std::string record = UserRecordBytes({.priv = 30});
  board.Write("max/lastuser.bbs", record);
  ModemPty line;
  line.StopOutput();
  TorvikProcess torvik(board.root(), {"-P1", "-B38400"}, {{"TORVIK_COM1", line.SlaveName()}});
  if (!torvik.WaitFor("Press ENTER to return to system ... ")) return -1;
  const auto start = std::chrono::steady_clock::now();
  if (signal != 0) {
    torvik.Signal(signal);
  } else {
    line.Send("\r");
  }
  const int exitCode = torvik.WaitExit();
  const double seconds = Seconds(std::chrono::steady_clock::now() - start).count();
  if (exitCode != 1 || board.Read("max/lastuser.bbs") != record) return -1;
  return seconds;
}

}  // namespace

int main() {
  bool met = true;
  const struct {
    const char* name;
    int signal;
    bool goal;
  } rounds[] = {{"SIGHUP", SIGHUP, true}, {"SIGTERM", SIGTERM, true}, {"Enter (drain bound)", 0, false}};
  for (const auto& round : rounds) {
    const double seconds = TimedEnd(round.signal);
    if (seconds < 0) {
      std::printf("%-20s run failed\n", round.name);
      met = false;
      continue;
    }
    std::printf("%-20s %6.3f s to exit, record handed back%s\n", round.name, seconds,
                round.goal ? (seconds < kGoalSeconds ? " (goal < 5 s: met)" : " (goal < 5 s: NOT met)") : "");
    if (round.goal && seconds >= kGoalSeconds) met = false;
  }
  std::printf("goal %s\n", met ? "met" : "NOT met");
  return met ? 0 : 1;
}
