// main.cpp - modemsim, the simulated phone line as a program: the options
// into a scenario, the modem's port (and the caller's, for a person) opened
// on 127.0.0.1 and named, then the simulator's loop until it ends.
//
//   modemsim [--port N] [--caller-port N] [--caller-screen FILE] [--once] [SCENARIO] [--KEY VALUE]...
//
// Each --KEY VALUE is a scenario line (modem_scenario.h) read after the
// file's. The first lines of output name the ports (0 asks for free ones);
// every event follows as a line of its own (simulator.h). SIGINT, SIGTERM and
// SIGHUP end the run; --once ends it when the first board client leaves.
// Exit code 0; 2 for a wrong option or scenario line on the command line (the
// usage follows); 1 for a scenario file that cannot be read or holds a wrong
// line, a port that cannot be listened on, or a --caller-screen file that
// cannot be written.
#include <fcntl.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/regular_file.h"
#include "platform/signals.h"
#include "platform/standard_options.h"
#include "programs/modemsim/loopback_port.h"
#include "programs/modemsim/modem_scenario.h"
#include "programs/modemsim/simulator.h"
#include "support/escaped_text.h"
#include "support/whole_number.h"

namespace {

using namespace torvik;
using namespace torvik::modemsim;

constexpr int kFailed = 1;
constexpr std::uint32_t kHighestPort = 65535;  // a TCP port is 16 bits

constexpr ProgramText kProgram{
    "modemsim",
    "usage: modemsim [--port N] [--caller-port N] [--caller-screen FILE] [--once] [SCENARIO] [--KEY VALUE]...\n"
    "  a simulated Hayes modem as an RFC 2217 port on 127.0.0.1; the scenario\n"
    "  (a file, and --KEY VALUE lines after it) says what the line and the caller do\n"};

}  // namespace

int main(int argc, char** argv) {
  if (const std::optional<int> answered = AnswerHelpOrVersion(argc, argv, kProgram)) return *answered;
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  unsigned boardPort = 0;
  unsigned personPort = 0;
  bool once = false;
  std::optional<std::string> scenarioFile;
  std::optional<std::string> screenFile;
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--help" || argument == "--version") {
      return ReportUsageError(kProgram, argument + " stands alone");
    }
    if (argument == "--once") {
      once = true;
    } else if (argument.rfind("--", 0) == 0) {
      if (i + 1 >= arguments.size()) return ReportUsageError(kProgram, EscapeText(argument) + " wants a value");
      const std::string& value = arguments[++i];
      if (argument == "--port" || argument == "--caller-port") {
        const std::optional<std::uint32_t> port = WholeNumber(value, kHighestPort);
        if (!port) return ReportUsageError(kProgram, argument + " wants a port number");
        (argument == "--port" ? boardPort : personPort) = *port;
      } else if (argument == "--caller-screen") {
        screenFile = value;
      } else {
        lines.push_back(argument.substr(2) + " " + value);
      }
    } else if (!scenarioFile) {
      scenarioFile = argument;
    } else {
      return ReportUsageError(kProgram, "one scenario file at most, not " + EscapeText(argument));
    }
  }

  ModemScenario scenario;
  std::string error;
  if (scenarioFile && !ReadScenarioFile(*scenarioFile, scenario, error)) {
    std::fprintf(stderr, "modemsim: %s\n", error.c_str());
    return kFailed;
  }
  for (const std::string& line : lines) {
    // The option as typed, then what is wrong with it.
    if (!ApplyScenarioLine(line, scenario, error)) {
      return ReportUsageError(kProgram, EscapeText("--" + line) + ": " + EscapeText(error));
    }
  }

  FileDescriptor screen;
  if (screenFile) {
    screen = OpenRegularFile(*screenFile, O_WRONLY | O_CREAT | O_TRUNC);
    if (!screen.IsOpen()) {
      std::fprintf(stderr, "modemsim: cannot write %s: %s\n", EscapeText(*screenFile).c_str(), std::strerror(errno));
      return kFailed;
    }
  }

  InstallSignalFlags();
  std::signal(SIGPIPE, SIG_IGN);
  FileDescriptor boardListener = Listen(boardPort, error);
  if (!boardListener.IsOpen()) {
    std::fprintf(stderr, "modemsim: cannot listen on port %u: %s\n", boardPort, error.c_str());
    return kFailed;
  }
  FileDescriptor personListener;
  if (scenario.caller == CallerKind::kPerson) {
    personListener = Listen(personPort, error);
    if (!personListener.IsOpen()) {
      std::fprintf(stderr, "modemsim: cannot listen on port %u: %s\n", personPort, error.c_str());
      return kFailed;
    }
  }
  std::printf("modemsim: modem on rfc2217://127.0.0.1:%u\n", PortOf(boardListener));
  if (personListener.IsOpen()) {
    const unsigned port = PortOf(personListener);
    std::printf("modemsim: caller's terminal on 127.0.0.1:%u (telnet 127.0.0.1 %u)\n", port, port);
  }
  std::fflush(stdout);

  Simulator simulator(scenario, std::move(boardListener), std::move(personListener), once, [](const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
  });
  if (screen.IsOpen()) simulator.RecordFarEndScreen(std::move(screen));
  simulator.Run();
  return 0;
}
