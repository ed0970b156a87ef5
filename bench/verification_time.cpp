// verification_time - the wall time of a passed verification of the built
// torvik, from its start to its exit, against modemsim answering at once and
// a caller who types at once, beside the sum of the waits that the verifier
// is prescribed: what is left over is our overhead (goal: under 0.3%). Then
// the time from a carrier drop at a prompt (the caller hangs up) to the
// "Carrier lost" line on the sysop's console (goal: at most 0.2 s).
//
//   bench_verification_time [ROUNDS]     (default 3 of each)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "e2e/modemsim_process.h"
#include "e2e/test_torvik_process.h"

namespace {

using namespace torvik::e2e;
using Seconds = std::chrono::duration<double>;

constexpr double kTicksPerSecond = 18.2064699;
constexpr double kOverheadGoal = 0.003;
constexpr double kCarrierGoalSeconds = 0.2;
constexpr int kRunMs = 90000;

// The waits of a passed call whose caller and modem answer at once, in clock
// ticks: every wait is rounded up to whole ticks, so one second is 19 ticks,
// half a second 10, two seconds 37.
struct PrescribedWait {
  const char* what;
  int ticks;
};
constexpr PrescribedWait kWaits[] = {
    {"the drain's wait before the hang-up (2 s)", 37},
    {"the wait before the hang-up string (1 s)", 19},
    {"the hang-up string v`^~+++~ATH0| (0.5 + 1 + 1 s)", 48},
    {"the line reset `v`^~~~ (0.5 + 0.5 + 3 s)", 77},
    {"the wait after the dial (1 s)", 19},
    {"the wait after the connection (2 s)", 37},
    {"the drain's wait at the end (2 s)", 37},
};

void MakeBoard(const BoardTree& board) {
  board.WriteConfig();
  board.Write("max/torvik/TRNSLATE.CFG", "");
  board.Write("max/torvik/TOLL.CFG", "");
  board.Write("max/lastuser.bbs", UserRecordBytes({.emulation = 1}));
}

// Seconds from torvik's start to its exit; negative when the call did not pass.
double PassedCall() {
  BoardTree board;
  MakeBoard(board);
  ModemsimProcess modemsim({"--once", "--dial", "connect after 0"});
  const std::string url = modemsim.Url();
  const auto start = std::chrono::steady_clock::now();
  TorvikProcess torvik(board.root(), {"-P1", "-B38400"}, {{"TORVIK_COM1", url}});
  const int exitCode = torvik.WaitExit(kRunMs);
  const double seconds = Seconds(std::chrono::steady_clock::now() - start).count();
  if (exitCode != 0 || board.Read("TORVIK.LOG").find("Verification passed.") == std::string::npos) return -1;
  return seconds;
}

// Seconds from the caller's hang-up at a prompt (modemsim's line for it) to
// "Carrier lost" on the console; negative when the run went otherwise.
double CarrierDrop() {
  BoardTree board;
  MakeBoard(board);
  ModemsimProcess modemsim({"--once", "--at", "dialed hang-up"});
  TorvikProcess torvik(board.root(), {"-P1", "-B38400"}, {{"TORVIK_COM1", modemsim.Url()}});
  if (!modemsim.WaitFor("modem: the caller hung up", kRunMs)) return -1;
  const auto dropped = std::chrono::steady_clock::now();
  if (!torvik.WaitFor("Carrier lost", kRunMs)) return -1;
  const double seconds = Seconds(std::chrono::steady_clock::now() - dropped).count();
  if (torvik.WaitExit(kRunMs) != 1) return -1;
  return seconds;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  int ticks = 0;
  std::printf("prescribed waits of a passed call:\n");
  for (const PrescribedWait& wait : kWaits) {
    std::printf("  %-52s %3d ticks\n", wait.what, wait.ticks);
    ticks += wait.ticks;
  }
  const double prescribed = ticks / kTicksPerSecond;
  std::printf("  %-52s %3d ticks = %.3f s\n", "sum", ticks, prescribed);

  bool met = true;
  std::vector<double> calls;
  for (int i = 0; i < rounds; ++i) {
    const double seconds = PassedCall();
    if (seconds < 0) {
      std::printf("passed call %d: the call did not pass\n", i + 1);
      met = false;
      continue;
    }
    std::printf("passed call %d: %.3f s from start to exit, overhead %+.3f s (%+.1f%%)\n", i + 1, seconds,
                seconds - prescribed, 100.0 * (seconds - prescribed) / prescribed);
    calls.push_back(seconds);
  }
  if (!calls.empty()) {
    const double overhead = (Median(calls) - prescribed) / prescribed;
    const bool ok = overhead < kOverheadGoal;
    met = met && ok;
    std::printf("median %.3f s against the waits' %.3f s: ratio %.4f, overhead %.2f%% (goal under 0.3%%: %s)\n",
                Median(calls), prescribed, Median(calls) / prescribed, 100.0 * overhead, ok ? "met" : "NOT met");
  }

  std::vector<double> drops;
  for (int i = 0; i < rounds; ++i) {
    const double seconds = CarrierDrop();
    if (seconds < 0) {
      std::printf("carrier drop %d: the run went otherwise\n", i + 1);
      met = false;
      continue;
    }
    std::printf("carrier drop %d: %.3f s to \"Carrier lost\"\n", i + 1, seconds);
    drops.push_back(seconds);
  }
  if (!drops.empty()) {
    const double worst = *std::max_element(drops.begin(), drops.end());
    const bool ok = worst <= kCarrierGoalSeconds;
    met = met && ok;
    std::printf("worst %.3f s (goal at most 0.2 s: %s)\n", worst, ok ? "met" : "NOT met");
  }
  std::printf("goals %s\n", met ? "met" : "NOT met");
  return met ? 0 : 1;
}
