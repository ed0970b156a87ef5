// main.cpp - the verifier as the board starts it: the banner, then one
// Verification from start-up to the record handed back, and the exit code.
#include <csignal>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "door/door_services.h"
#include "platform/clock.h"
#include "platform/console/terminal_console.h"
#include "platform/poll_waiter.h"
#include "platform/serial/fossil.h"
#include "platform/serial/line_driver.h"
#include "platform/signals.h"
#include "platform/standard_options.h"
#include "programs/torvik/run_end.h"
#include "programs/torvik/verification.h"

namespace {

constexpr torvik::ProgramText kProgram{"torvik",
                                       "usage: torvik [-Pport] [-Brate] [-Sn] [-Nnode] [-Cfile]\n"
                                       "  the call-back verifier door, as the board starts it for a caller on line:\n"
                                       "  -P the port (1 is the line TORVIK_COM1 names), -B the caller's rate (0 for\n"
                                       "  a local logon), -S1 keeps the line's settings, -N the node, -C the\n"
                                       "  configuration file (default TORVIK.CFG); a value is written in the same\n"
                                       "  word as its switch (-P1); exit code 0 when the call-back took place\n"};

}  // namespace

int main(int argc, char** argv) {
  using namespace torvik;
  if (const std::optional<int> answered = AnswerHelpOrVersion(argc, argv, kProgram)) return *answered;
  const std::vector<std::string> arguments(argv + 1, argv + argc);

  InstallSignalFlags();
  // A console whose reader went away (a closed pipe) must not kill the run
  // before the record is handed back: the write fails and the run goes on.
  std::signal(SIGPIPE, SIG_IGN);
  // A file-size limit (ulimit -f) makes a write fail with EFBIG, which the
  // log, the unwanted list and the drop file handle, rather than kill the
  // door before it hands the record back.
  std::signal(SIGXFSZ, SIG_IGN);
  TerminalConsole console(TerminalOptions{.readKeys = true});
  MonotonicClock clock;
  PollWaiter waiter(clock, console);
  LineDriver driver;
  ScopedFossilDriver installed(&driver);
  DoorServices services{console, clock, waiter};

  console.PutLine(BannerText());
  int exitCode = kExitRefused;
  try {
    Verification verification(services, arguments);
    exitCode = RunVerification(verification);
  } catch (const std::exception& failure) {
    // Past Init the record has been handed back by the Verification's destructor.
    console.PutLine(std::string("Verification stopped: ") + failure.what());
    exitCode = kExitRefused;
  }
  console.Flush();
  return exitCode;
}
