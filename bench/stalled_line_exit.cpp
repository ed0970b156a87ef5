// stalled_line_exit - how long the built torvik takes to end and hand the
// record back when its line takes none of its output, as a board ends a door:
// SIGHUP, SIGTERM, or the caller's own Enter.
//
// Two lines that stall: a pty whose output is stopped (flow control held for
// good), where torvik refuses an already verified caller and waits at the
// prompt with its output held; and an RFC 2217 server that has stopped
// reading, where torvik is in the middle of a 256 KiB intro screen. Each
// round waits for that point on the console, then signals (or sends Enter
// from the caller's side) and times the exit. Goal: under 5 s from SIGHUP or
// SIGTERM to the exit with the drop file written; Enter leaves the held
// output to the drain's bound (5 s plus the backlog's time at the line's rate).
#include <csignal>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include "e2e/test_torvik_process.h"
#include "fakes/rfc2217_test_server.h"

namespace {

using namespace torvik::e2e;
using Seconds = std::chrono::duration<double>;

constexpr double kGoalSeconds = 5.0;

// Seconds from the signal to the exit; negative when the run failed.
double TimedExit(TorvikProcess& torvik, const BoardTree& board, const std::string& record,
                 const std::function<void()>& end) {
  const auto start = std::chrono::steady_clock::now();
  end();
  const int exitCode = torvik.WaitExit();
  const double seconds = Seconds(std::chrono::steady_clock::now() - start).count();
  if (exitCode != 1 || board.Read("max/lastuser.bbs") != record) return -1;
  return seconds;
}

// On a pty whose output is stopped, at the refusal's prompt; signal 0 is Enter.
double HeldPty(int signal) {
  BoardTree board;
  board.WriteConfig();
  const std::string record = UserRecordBytes({.priv = 30});
  board.Write("max/lastuser.bbs", record);
  ModemPty line;
  line.StopOutput();
  TorvikProcess torvik(board.root(), {"-P1", "-B38400"}, {{"TORVIK_COM1", line.SlaveName()}});
  if (!torvik.WaitFor("Press ENTER to return to system ... ")) return -1;
  return TimedExit(torvik, board, record, [&] {
    if (signal != 0) {
      torvik.Signal(signal);
    } else {
      line.Send("\r");
    }
  });
}

// On an RFC 2217 server that reads nothing, in the middle of the intro.
double StalledServer(int signal) {
  BoardTree board;
  board.WriteConfig();
  std::string intro = "INTRO BEGINS\r\n";
  while (intro.size() < 256 * 1024) intro += "A screen line of the board's introduction, one of many.\r\n";
  board.Write("max/torvik/INTRO.SCR", intro);
  const std::string record = UserRecordBytes({});
  board.Write("max/lastuser.bbs", record);
  torvik::Rfc2217TestServer server(torvik::Rfc2217TestServer::kSmallWindow);
  TorvikProcess torvik(board.root(), {"-P1", "-B38400"}, {{"TORVIK_COM1", server.Url()}});
  if (!server.Accept(kGenerousMs) || !torvik.WaitFor("INTRO BEGINS")) return -1;
  return TimedExit(torvik, board, record, [&] { torvik.Signal(signal); });
}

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
