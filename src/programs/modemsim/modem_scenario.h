// modem_scenario.h - what the simulated line does in one run, read from a
// scenario: a small text file that a sysop reads and writes, or the same
// lines given as options.
//
// One setting a line, a key and its value; "#" starts a comment; blank lines
// and letter case of keys and words do not matter:
//   caller  script | person | none     who is at the far end (default script)
//   caller-terminal ask | vt | bbs     a person's terminal: asked its type
//                                      (default), or taken for a VT or a BBS one
//   start   connected | idle           a call is up when the run starts (default)
//   server  full | terse | mute        how much of RFC 2217 the server answers
//   rate    BITS                       the serial rate until the client sets one
//   modem   COMMANDS                   the modem's stored profile, as the commands
//                                      after AT that set it (&D0: DTR ignored;
//                                      S12=75: a guard time of 1.5 s); ATZ comes
//                                      back to it. Default &F: E1 V1 Q0 &C1 &D2
//   dial    RESULT [RATE] [after SECONDS] [first CHATTER,...]
//           one line per dial, in order; the last one answers every dial after
//           it (none: every dial connects). RESULT: connect, busy, no-carrier,
//           no-dialtone, no-answer, error, silent (nothing at all), carrier (the
//           line comes up without a word); RATE follows connect ("14400/ARQ");
//           CHATTER: ring, ok, echo (the dial command again), said before it
//   number  keep | NUMBER              typed at the number prompt, one line per
//                                      try (default: keep the number offered)
//   confirm ENTRY...                   entries before the hang-up: right, wrong
//   verify  ENTRY...                   or digits; after the call-back (default right)
//   at      MOMENT ACTION              MOMENT: number, dialed, code, confirm,
//                                      hang-up, verify, return; ACTION: esc,
//                                      hang-up, silent, answer
//   think   SECONDS                    the caller's pause before each answer
//   pace    SECONDS                    between two keys the caller types
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "programs/modemsim/caller_terminal.h"
#include "programs/modemsim/hayes_modem.h"
#include "programs/modemsim/rfc2217_server_codec.h"
#include "programs/modemsim/scripted_caller.h"

namespace torvik::modemsim {

enum class CallerKind : std::uint8_t { kScript, kPerson, kNone };

struct ModemScenario {
  CallerKind caller = CallerKind::kScript;
  CallerTerminal callerTerminal = CallerTerminal::kAsk;
  bool startConnected = true;
  rfc2217::ServerManner manner = rfc2217::ServerManner::kFull;
  std::uint32_t rate = 38400;
  ModemSettings modem;            // the stored profile
  std::vector<DialAnswer> dials;  // none: every dial connects
  CallerScript script;
};

// Longest scenario file read.
inline constexpr std::size_t kMaxScenarioBytes = 64 * 1024;

// One line into the scenario; false with error set when the line is not one
// of the settings above.
bool ApplyScenarioLine(std::string_view line, ModemScenario& scenario, std::string& error);
// The keys above, the same that modemsim(1) lists, in its order.
std::vector<std::string_view> ScenarioKeys();
// Every line in turn; error names the first line refused ("line 3: ...").
bool ParseScenario(std::string_view text, ModemScenario& scenario, std::string& error);
// A scenario file's lines into the scenario: a regular file of at most
// kMaxScenarioBytes; false with error set (the path shown escaped) otherwise.
bool ReadScenarioFile(const std::string& path, ModemScenario& scenario, std::string& error);

}  // namespace torvik::modemsim
