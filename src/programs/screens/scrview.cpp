// scrview.cpp - scrview: shows one screen file on the local console, its
// colour codes applied, as the verifier's ShowFile shows it to the sysop.
//
// No remote line, no idle hooks, no key read: the screen is not cleared first,
// output starts at the cursor, and nothing waits at the end. A name without an
// extension gets ".SCR". Exit code 1 for a wrong parameter count, else 0 (a
// file that cannot be opened is reported on the screen). A signal stops the
// output; the terminal is put back and the code is 128 + the signal's number.
#include <optional>

#include "door/console_channel.h"
#include "door/door_services.h"
#include "platform/clock.h"
#include "platform/console/terminal_console.h"
#include "platform/poll_waiter.h"
#include "platform/signals.h"
#include "platform/standard_options.h"
#include "programs/screens/stoppable_console.h"
#include "support/dos_name.h"
#include "support/pstring.h"

namespace {

constexpr int kExitShown = 0;
constexpr int kExitUsage = 1;
constexpr int kExitBySignalBase = 128;  // the shell's convention for a signalled end
constexpr char kUsage[] = "Invalid or missing parameters.";
constexpr char kScreenExtension[] = ".SCR";
constexpr torvik::ProgramText kProgram{"scrview",
                                       "usage: scrview NAME\n"
                                       "  shows the screen file NAME (.SCR when it has no extension) on this terminal\n"
                                       "  with its colours, as torvik shows it to the sysop\n"};

}  // namespace

int main(int argc, char** argv) {
  if (const std::optional<int> answered = torvik::AnswerHelpOrVersion(argc, argv, kProgram)) return *answered;
  torvik::InstallSignalFlags();
  torvik::TerminalConsole terminal(torvik::TerminalOptions{.readKeys = false});
  torvik::StoppableConsole console(terminal);
  try {
    if (argc != 2) {
      console.PutLine(kUsage);
      return kExitUsage;
    }
    torvik::PString name = torvik::JoinDosName(torvik::SplitDosName(torvik::PString(argv[1])), kScreenExtension);
    torvik::MonotonicClock clock;
    torvik::PollWaiter waiter(clock, console);
    torvik::DoorServices services{console, clock, waiter};
    torvik::ConsoleChannel channel(services);
    channel.ShowFile(name);
  } catch (const torvik::OutputStopped& stopped) {
    return kExitBySignalBase + stopped.signal;
  }
  return kExitShown;
}
