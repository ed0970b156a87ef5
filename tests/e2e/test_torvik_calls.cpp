// Whole calls of the built torvik against the built modemsim: a pty as the
// sysop's console, a temporary board tree, the line an RFC 2217 port with a
// scripted caller at its far end. Each case is a ctest of its own, so the
// calls, which take the real seconds of the verifier's waits, run side by
// side. Each checks the exit code, the activity log line by line, and the
// drop file byte by byte, the bytes the call changes written out at their
// offsets.
#include <gtest/gtest.h>

#include <csignal>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "modemsim_process.h"
#include "test_tools_run.h"
#include "test_torvik_process.h"

namespace torvik::e2e {
namespace {

// A whole call with its waits, and some dials, within this.
constexpr int kCallMs = 90000;
// From a line that goes to the run's end: generous, yet far below the minute
// of DIAL_DELAY that a dial on a dead line would wait out.
constexpr int kLineLostMs = 20000;

const std::string kOpen = "Open TORVIK v1.0\xE1, Pat Caller (Priv 10)";
const std::string kClose = "Close TORVIK v1.0\xE1, Pat Caller (Priv 10)";
const std::string kNumber = "1-613-555-1234";
const std::vector<std::string> kUpToTheCode = {kOpen, "User supplied number: 613-555-1234",
                                               "Number translated: " + kNumber, "Accepted number.",
                                               "Password generated."};

// Bytes of the record written out at their offsets, as the board's software
// reads them.
struct Patch {
  std::size_t offset;
  std::string bytes;
};

// Each change in the record's own layout: minutes left at 110 and priv at
// 404 (words), the verified number at 142 (its text and a NUL), xp-priv at
// 180 (a word), xp-date at 182 (the DOS date 12/31/30, 0x659F, in a long),
// xp-mins at 186 (a long) and xp-flag at 190 (a byte). Little-endian.
const Patch kNoMinutesLeft = {110, std::string("\x00\x00", 2)};
const Patch kVerifiedNumber = {142, std::string("1-613-555-1234\0", 15)};

struct CallCase {
  const char* name = "";
  std::vector<std::string> scenario = {};  // modemsim's options
  std::string config = "";                 // TORVIK.CFG lines after the usual ones
  std::string toll = "";                   // TOLL.CFG
  std::string unwanted = "";               // UNWANTED.CFG
  int exitCode = 0;
  std::vector<std::string> log = {};            // the log's lines, without their stamps
  std::vector<Patch> changed = {};              // the record's bytes that change
  std::string unwantedAdded = "";               // what the unwanted list gains
  int signal = 0;                               // sent at the first "continue" prompt
  std::string lineSuffix = "";                  // after the port's name: ",local"
  std::vector<std::string> modemsimSays = {};   // modemsim's event lines, in this order
  std::vector<std::string> modemsimNever = {};  // event lines it never prints
  std::string stopModemsimAt = "";              // after this event line modemsim is stopped
  bool byteOrderMark = false;                   // TORVIK.CFG saved by an editor that writes one
  rlim_t fileSizeLimit = RLIM_INFINITY;         // ulimit -f: a disk that is full
};

std::vector<std::string> Joined(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A modem that answers does so three seconds after the dial ("after 3"): well
// after the verifier's purge a second after its dial, even on a loaded machine.
const std::vector<std::string> kPassedAfterTheCode = {"User supplied password.",
                                                      "Hang up.",
                                                      "Attempt 1: Dialing ...",
                                                      "Response: CONNECT 14400",
                                                      "User supplied password.",
                                                      "Verification passed.",
                                                      "Close TORVIK v1.0\xE1, Pat Caller (Priv 30)"};
// A pass's settings, with LOG_RESPONSE, and the record they make.
const std::string kPassConfig =
    "LOG_RESPONSE\r\nPASS_XPDATE 12/31/30\r\nPASS_XPMINS 60\r\nPASS_XPFLAG 2\r\nPASS_XPPRIV 20\r\n";
const std::vector<Patch> kRaised = {kNoMinutesLeft,
                                    {404, std::string("\x1E\x00", 2)},
                                    kVerifiedNumber,
                                    {180, std::string("\x14\x00", 2)},
                                    {182, std::string("\x9F\x65\x00\x00", 4)},
                                    {186, std::string("\x3C\x00\x00\x00", 4)},
                                    {190, std::string("\x02", 1)}};

const CallCase kCases[] = {
    {.name = "Passed",
     .scenario = {"--dial", "connect 14400 after 3"},
     .config = "LOG_RESPONSE\r\nPASS_XPDATE 12/31/30\r\nPASS_XPMINS 60\r\nPASS_XPFLAG 2\r\nPASS_XPPRIV 20\r\n",
     .exitCode = 0,
     .log = Joined(kUpToTheCode,
                   {"User supplied password.", "Hang up.", "Attempt 1: Dialing ...", "Response: CONNECT 14400",
                    "User supplied password.", "Verification passed.", "Close TORVIK v1.0\xE1, Pat Caller (Priv 30)"}),
     .changed = kRaised},
    {.name = "FailedAfterTheCallBack",
     .scenario = {"--dial", "connect after 3", "--verify", "wrong"},
     .exitCode = 0,
     .log = Joined(kUpToTheCode,
                   {"User supplied password.", "Hang up.", "Attempt 1: Dialing ...", "User supplied password.",
                    "User supplied password.", "User supplied password.", "Verification failed.", kClose}),
     .changed = {kNoMinutesLeft}},
    {.name = "BusyAtEveryAttempt",
     .scenario = {"--dial", "busy after 3"},
     .config = "LOG_RESPONSE\r\n",
     .exitCode = 1,
     .log = Joined(kUpToTheCode, {"User supplied password.", "Hang up.", "Attempt 1: Dialing ...", "Response: BUSY",
                                  "Attempt 2: Dialing ...", "Response: BUSY", "Attempt 3: Dialing ...",
                                  "Response: BUSY", "Verification failed.", "Carrier lost.", kClose}),
     .changed = {kNoMinutesLeft}},
    {.name = "ATollCallThatNeverConnects",
     .scenario = {"--dial", "silent"},
     .config = "DIAL_DELAY 2\r\n",
     .toll = "1-613-555  ; across the river\r\n",
     .exitCode = 1,
     .log = {kOpen, "User supplied number: 613-555-1234", "Number translated: " + kNumber,
             "Number listed as a toll call.", "Accepted number.", "Password generated.", "User supplied password.",
             "Hang up.", "Attempt 1: Dialing ...", "Adding user to unwanted file.", "Verification failed.",
             "Carrier lost.", kClose},
     .changed = {kNoMinutesLeft},
     .unwantedAdded = kNumber + "   ; "},
    {.name = "AnUnwantedNumber",
     .unwanted = "; numbers never called back\r\n1-613-555-12\r\n",
     .exitCode = 1,
     .log = {kOpen, "User supplied number: 613-555-1234", "Number translated: " + kNumber,
             "Number found in unwanted list.", kClose},
     .changed = {kVerifiedNumber}},
    // The list's last line is the fragment a full disk left of an append:
    // it is read as torn and refuses no one.
    {.name = "ATornUnwantedLineRefusesNoOne",
     .scenario = {"--at", "dialed esc"},
     .unwanted = "1-416-555-0199   ; 01/02 10:00:00Someone\r\n1-",
     .exitCode = 1,
     .log = {kOpen, "User supplied number: 613-555-1234", "Number translated: " + kNumber, "Accepted number.",
             "User aborted verification.", kClose}},
    // Saved by an editor of today: the marks are skipped, so the first
    // entry of the list, and the first key of the configuration, count.
    {.name = "FilesWithAByteOrderMark",
     .unwanted = "\xEF\xBB\xBF"
                 "1-613-555-12\r\n",
     .exitCode = 1,
     .log = {kOpen, "User supplied number: 613-555-1234", "Number translated: " + kNumber,
             "Number found in unwanted list.", kClose},
     .changed = {kVerifiedNumber},
     .byteOrderMark = true},
    // A full disk when the never-answered number is added: no part of the
    // line stays in the list, and the log says the write failed.
    {.name = "AnUnwantedLineThatDoesNotFit",
     .scenario = {"--dial", "silent"},
     .config = "DIAL_DELAY 2\r\n",
     .toll = "1-613-555  ; across the river\r\n",
     .unwanted = std::string(7995, ';') + "\r\n",
     .exitCode = 1,
     .log = {kOpen, "User supplied number: 613-555-1234", "Number translated: " + kNumber,
             "Number listed as a toll call.", "Accepted number.", "Password generated.", "User supplied password.",
             "Hang up.", "Attempt 1: Dialing ...", "Adding user to unwanted file.", "Unable to write to unwanted file.",
             "Carrier lost.", kClose},
     .changed = {kNoMinutesLeft},
     .fileSizeLimit = 8000},
    {.name = "EscAtTheNumberShown",
     .scenario = {"--at", "dialed esc"},
     .exitCode = 1,
     .log = {kOpen, "User supplied number: 613-555-1234", "Number translated: " + kNumber, "Accepted number.",
             "User aborted verification.", kClose}},
    {.name = "CarrierDroppedAtAPrompt",
     .scenario = {"--at", "confirm hang-up"},
     .exitCode = 1,
     .log = Joined(kUpToTheCode, {"Carrier lost.", kClose})},
    {.name = "SighupAtAPrompt",
     .scenario = {"--at", "dialed silent"},
     .exitCode = 1,
     .log = {kOpen, "User supplied number: 613-555-1234", "Number translated: " + kNumber, "Accepted number.",
             "Carrier lost.", kClose},
     .signal = SIGHUP},
    // A modem that ignores DTR: only the escape, with its second of silence
    // before and after, and ATH0 drop the caller's call; the call-back then
    // connects with the modem's own CONNECT.
    {.name = "AModemThatIgnoresDtrIsHungUpByTheEscape",
     .scenario = {"--modem", "&D0", "--dial", "connect 14400 after 3"},
     .config = kPassConfig,
     .exitCode = 0,
     .log = Joined(kUpToTheCode, kPassedAfterTheCode),
     .changed = kRaised,
     .modemsimSays = {"DTR lowered", "modem: escape: command state, the line kept",
                      "modem: hung up by ATH: the line is down", "modem: dial 1:"},
     .modemsimNever = {"hung up by DTR"}},
    // Its escape wants 1.5 s of silence: the caller's call stays up, and
    // nothing is dialled.
    {.name = "AModemThatMissesTheEscapeIsNeverDialled",
     .scenario = {"--modem", "&D0 S12=75"},
     .exitCode = 1,
     .log = Joined(kUpToTheCode,
                   {"User supplied password.", "Hang up.", "Hang-up failed: carrier still present.", kClose}),
     .modemsimNever = {"modem: dial 1:", "the line is down"}},
    // A server that never notifies the modem state: the line is taken for one
    // without carrier detect, so the dial waits for the modem's CONNECT.
    {.name = "AServerThatNeverReportsTheCarrier",
     .scenario = {"--server", "mute", "--dial", "connect 14400 after 3"},
     .config = kPassConfig,
     .exitCode = 0,
     .log = Joined(kUpToTheCode, kPassedAfterTheCode),
     .changed = kRaised},
    // On such a line the modem's NO CARRIER is the only word of a caller who
    // hung up: at the hang-up prompt it ends the run, nothing dialled or listed.
    {.name = "ACallerWhoHangsUpOnALineWhoseCarrierIsNeverReported",
     .scenario = {"--server", "mute", "--at", "hang-up hang-up"},
     .config = "ADD_NONCONNECT\r\n",
     .toll = "1-613-555\r\n",
     .exitCode = 1,
     .log = {kOpen, "User supplied number: 613-555-1234", "Number translated: " + kNumber,
             "Number listed as a toll call.", "Accepted number.", "Password generated.", "User supplied password.",
             "Carrier lost.", kClose},
     .modemsimSays = {"the caller hung up: NO CARRIER"},
     .modemsimNever = {"modem: dial 1:"}},
    {.name = "ACallerWhoHangsUpAfterTheCallBackOnALocalLine",
     .scenario = {"--dial", "connect after 3", "--at", "verify hang-up"},
     .exitCode = 1,
     .log = Joined(kUpToTheCode,
                   {"User supplied password.", "Hang up.", "Attempt 1: Dialing ...", "Carrier lost.", kClose}),
     .changed = {kNoMinutesLeft},
     .lineSuffix = ",local"},
    // The server killed while the call-back is being dialled: the run ends at
    // once, and the caller is not listed.
    {.name = "TheServerGoneWhileDialing",
     .scenario = {"--dial", "silent"},
     .config = "ADD_NONCONNECT\r\nDIAL_DELAY 60\r\n",
     .exitCode = 1,
     .log =
         Joined(kUpToTheCode, {"User supplied password.", "Hang up.", "Attempt 1: Dialing ...", "Line lost.", kClose}),
     .stopModemsimAt = "modem: dial 1:"},
    {.name = "SigtermAtAPrompt",
     .scenario = {"--at", "dialed silent"},
     .exitCode = 1,
     .log = {kOpen, "User supplied number: 613-555-1234", "Number translated: " + kNumber, "Accepted number.",
             "Ended by signal SIGTERM.", kClose},
     .signal = SIGTERM},
};

// The log's lines without their stamps ("+ 22 Dec 06:40:28 TRK  ").
std::vector<std::string> LogTexts(const std::string& log) {
  static const std::regex stamp(R"(^\+ [0-3][0-9] [A-Z][a-z]{2} [0-2][0-9]:[0-5][0-9]:[0-5][0-9] TRK  (.*)$)");
  std::vector<std::string> texts;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    std::smatch match;
    texts.push_back(std::regex_match(line, match, stamp) ? match[1].str() : "unstamped: " + line);
  }
  return texts;
}

class TorvikCall : public ::testing::TestWithParam<CallCase> {};

TEST_P(TorvikCall, EndsWithItsExitCodeLogAndRecord) {
  const CallCase& c = GetParam();
  BoardTree board;
  board.WriteConfig(c.config);
  if (c.byteOrderMark) board.Write("torvik.cfg", "\xEF\xBB\xBF" + board.Read("torvik.cfg"));
  board.Write("max/torvik/TRNSLATE.CFG", "; nothing translated\r\n");
  board.Write("max/torvik/TOLL.CFG", c.toll);
  board.Write("max/torvik/UNWANTED.CFG", c.unwanted);
  const std::string before = UserRecordBytes({.emulation = 1});
  board.Write("max/lastuser.bbs", before);

  std::vector<std::string> options = {"--once"};
  options.insert(options.end(), c.scenario.begin(), c.scenario.end());
  ModemsimProcess modemsim(options);
  const std::string url = modemsim.Url();
  ASSERT_NE(url, "rfc2217://127.0.0.1:0") << modemsim.Output();
  TorvikProcess torvik(board.root(), {"-P1", "-B38400"}, {{"TORVIK_COM1", url + c.lineSuffix}, {"LANG", "C.UTF-8"}},
                       c.fileSizeLimit);
  if (c.signal != 0) {
    ASSERT_TRUE(torvik.WaitFor("Press ENTER to continue, or ESC to abort ... ", kCallMs)) << torvik.Output();
    torvik.Signal(c.signal);
  }
  if (!c.stopModemsimAt.empty()) {
    ASSERT_TRUE(modemsim.WaitFor(c.stopModemsimAt, kCallMs)) << modemsim.Output();
    modemsim.Signal(SIGTERM);
  }
  EXPECT_EQ(torvik.WaitExit(c.stopModemsimAt.empty() ? kCallMs : kLineLostMs), c.exitCode) << modemsim.Output();
  EXPECT_EQ(modemsim.WaitExit(), 0) << modemsim.Output();
  const std::string& events = modemsim.Output();
  std::size_t said = 0;
  for (const std::string& note : c.modemsimSays) {
    said = events.find(note, said);
    EXPECT_NE(said, std::string::npos) << note << "\n" << events;
  }
  for (const std::string& note : c.modemsimNever) EXPECT_EQ(events.find(note), std::string::npos) << note << events;

  EXPECT_EQ(LogTexts(board.Read("TORVIK.LOG")), c.log) << modemsim.Output();

  // The drop file: the bytes that change changed, every other byte carried.
  std::string expected = before;
  for (const Patch& patch : c.changed) expected.replace(patch.offset, patch.bytes.size(), patch.bytes);
  const std::string after = board.Read("max/lastuser.bbs");
  ASSERT_EQ(after.size(), expected.size());
  for (const Patch& patch : c.changed) {
    EXPECT_EQ(after.substr(patch.offset, patch.bytes.size()), patch.bytes) << "at offset " << patch.offset;
  }
  EXPECT_EQ(after, expected) << "a byte that the call does not change changed";

  const std::string unwanted = board.Read("max/torvik/UNWANTED.CFG");
  EXPECT_EQ(unwanted.substr(0, c.unwanted.size()), c.unwanted);
  EXPECT_EQ(unwanted.substr(c.unwanted.size(), c.unwantedAdded.size()), c.unwantedAdded);
  if (c.unwantedAdded.empty()) {
    EXPECT_EQ(unwanted, c.unwanted);
  }
}

void PrintTo(const CallCase& c, std::ostream* out) { *out << c.name; }

INSTANTIATE_TEST_SUITE_P(WithModemsim, TorvikCall, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<CallCase>& info) { return std::string(info.param.name); });

// The guide's order on one modemsim: the line checked, then the call. The
// check's leaving drops DTR and hangs its call up; the verifier, the next
// client, gets a call of its own and passes.
TEST(TorvikAfterACheck, TrkcheckThenTorvikAgainstOneModemsim) {
  BoardTree board;
  board.WriteConfig(kPassConfig);
  board.Write("max/torvik/TRNSLATE.CFG", "");
  board.Write("max/torvik/TOLL.CFG", "");
  board.Write("max/lastuser.bbs", UserRecordBytes({.emulation = 1}));
  ModemsimProcess modemsim({"--dial", "connect 14400 after 3"});
  const std::string url = modemsim.Url();
  ASSERT_NE(url, "rfc2217://127.0.0.1:0") << modemsim.Output();

  ::setenv("TORVIK_COM1", url.c_str(), 1);
  const tools_e2e::ToolRun check = tools_e2e::RunTool("trkcheck", {"-P1", "-B38400"}, board.root());
  ::unsetenv("TORVIK_COM1");
  EXPECT_NE(check.output.find("ok    line 1: opens\nWARN  line 1: carrier present: a call is up now (a caller, or "
                              "modemsim's simulated call)"),
            std::string::npos)
      << check.output;
  ASSERT_TRUE(modemsim.WaitFor("the client has left the modem port")) << modemsim.Output();

  TorvikProcess torvik(board.root(), {"-P1", "-B38400"}, {{"TORVIK_COM1", url}, {"LANG", "C.UTF-8"}});
  EXPECT_EQ(torvik.WaitExit(kCallMs), 0) << modemsim.Output();
  EXPECT_EQ(LogTexts(board.Read("TORVIK.LOG")), Joined(kUpToTheCode, kPassedAfterTheCode)) << modemsim.Output();
  EXPECT_TRUE(modemsim.WaitFor("the scenario starts again for this client (start connected)")) << modemsim.Output();
  modemsim.Signal(SIGTERM);
  EXPECT_EQ(modemsim.WaitExit(), 0);
}

}  // namespace
}  // namespace torvik::e2e
