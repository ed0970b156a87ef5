// Whole calls in-process, from the title to the record handed back: each case
// a caller, a modem and a board, checked by its exit code, its log lines in
// order and the drop file byte for byte: the board's record with the bytes
// the call changes, written out at their offsets.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "call_fixture.h"
#include "programs/torvik/run_end.h"

namespace torvik {
namespace {

using testing::Caller;
using testing::CallerRecord;
using testing::CallFixture;
using testing::kCode;
using testing::kCodePrompt;
using testing::kDialCommand;
using testing::kDialedNumber;
using testing::kEscPrompt;
using testing::kLogStamp;
using testing::kNumberPrompt;
using testing::kReturnPrompt;
using testing::kWrongCode;
using testing::RecordText;

// The test hands these to CallerAnswers in list order, so a prompt that comes up twice, as
// kCodePrompt does before and after the call-back, needs an entry for each time.
struct Keys {
  std::string prompt;
  std::string keys;
};
// The text and the connection are set apart on purpose: {"BUSY"} answers without connecting, and
// {"CONNECT 2400"} with connects left false is a modem that reports a connection which then does
// not hold.
struct ModemResult {
  std::string reply;
  bool connects = false;
};

// Bytes of the record written out at their offsets, as the board's software
// reads them: what a call changes in the drop file.
struct Patch {
  // The patch overwrites as many bytes as it holds, starting here, so the record keeps its length
  // as long as the patch ends inside it. An offset past the end of the record makes
  // std::string::replace throw.
  std::size_t offset;
  std::string bytes;
};
using Patches = std::vector<Patch>;

// The cases below name these members in designated initializers, which C++ accepts only in the
// order of declaration, so moving a member here breaks the cases that set it. exitCode has no
// default of its own: a case that left it out would silently expect 0.
struct CallCase {
  std::string name;
  std::vector<Keys> caller = {};        // the caller's answers, in order
  std::vector<ModemResult> modem = {};  // the results of the dial commands, in turn
  int exitCode;
  std::vector<std::string> events;                 // the log between Open and Close
  // Left empty, this demands that the drop file comes back exactly as the board wrote it. The
  // cases that end before the dialing rely on that, except the two refused numbers, which leave
  // the number in the record.
  Patches record = {};                             // the drop file: the board's record with these bytes
  std::string config = "";                         // TORVIK.CFG lines after the pass settings
  Caller board = {};                               // whose drop file the board writes
  // Runs when TORVIK.CFG and the drop file are already written but before the answers are queued,
  // so it can add files to the tree and set up the line without being overwritten by the test's
  // own setup.
  std::function<void(CallFixture&)> arrange = {};  // before the call
  std::function<void(CallFixture&)> check = {};    // after it
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// CallCase. Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const CallCase& c, std::ostream* out) { *out << c.name; }

// T is deduced from both operands, and a bare braced list has no type to deduce from. That is why
// the cases spell out std::vector<std::string>{...} on the right of a plus even for a single line.
template <class T>
std::vector<T> operator+(std::vector<T> a, const std::vector<T>& b) {
  // The left operand came in by value, so this appends to a copy and shared lists such as
  // kConfirmed stay as they are for the next case.
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
std::vector<std::string> Repeated(const std::string& line, int times) { return std::vector<std::string>(times, line); }

// The number the board holds, the two "continue" prompts, the code typed
// back, and Enter at the hang-up prompt.
const std::vector<Keys> kUpToTheHangUp = {
    {kNumberPrompt, "\r"}, {kEscPrompt, "\r"}, {kEscPrompt, "\r"}, {kCodePrompt, "{code}\r"}, {kEscPrompt, "\r"}};
// It answers the same prompt text as the fourth entry of kUpToTheHangUp. Its place at the end of
// the caller's list makes it the entry typed on the called-back line.
const std::vector<Keys> kRightAfterTheCallBack = {{kCodePrompt, "{code}\r"}};

// The screening logs the number twice, first as the board holds it and then with the leading 1- it
// is dialed with. The second form is what the unwanted list and the verified number at offset 142
// are written in.
const std::vector<std::string> kScreened = {"User supplied number: 613-555-1234", "Number translated: 1-613-555-1234"};
// The lists from here on are built from the ones above them, and objects in one source file are
// initialized from top to bottom. Moved above kScreened, this would copy a vector that has not
// been constructed yet.
const std::vector<std::string> kAccepted = kScreened + std::vector<std::string>{"Accepted number."};
// "User supplied password." says that something was typed, not that it was right: the case with a
// wrong code before the hang-up expects this same list and nothing after it.
const std::vector<std::string> kConfirmed =
    kAccepted + std::vector<std::string>{"Password generated.", "User supplied password."};
// The first line belongs to the second entry of the code, the one after the call-back, so a run
// that passes at the first try has "User supplied password." in its log twice.
const std::vector<std::string> kPassed = {"User supplied password.", "Verification passed."};
// Both lines close a run whose dialing brought no lasting connection, and such a run ends with
// kExitRefused. Three wrong codes after the call-back log "Verification failed." without the
// second line and end with kExitCompleted, since the connection was made.
const std::vector<std::string> kNoConnection = {"Verification failed.", "Carrier lost."};
// NO DIALTONE redials under the same attempt number, so one such answer before a connection puts
// this line into the log twice. BUSY uses the attempt up, and the next dial is logged as attempt
// 2.
const std::string kAttempt1 = "Attempt 1: Dialing ...";
// Ten answers in a row without a dial tone use up an attempt. With eleven of them, ten fall under
// attempt 1, the eleventh under attempt 2, and the connection that follows is still attempt 2, so
// that case expects this line twice.
const std::string kAttempt2 = "Attempt 2: Dialing ...";

// Each change in the record's own layout: minutes left at 110 and priv at
// 404 (words), the verified number at 142 (its text and a NUL), xp-priv at
// 180 (a word), xp-date at 182 (the DOS date 12/31/26, 0x5D9F, in a long),
// xp-mins at 186 (a long) and xp-flag at 190 (a byte). Little-endian.
const Patch kNoMinutesLeft = {110, std::string("\x00\x00", 2)};
// Fourteen characters and the NUL make 15 bytes, offsets 142 to 156. Whatever the record holds
// from 157 on has to come back unchanged, as the patch does not cover it.
const Patch kVerifiedNumber = {142, std::string("1-613-555-1234\0", 15)};
// Expected when the dialing ran its course but access was not raised, be it for want of a
// connection, a wrong code or a caller who hung up afterwards. A line lost during the hang-up
// string or the dialing leaves even the minutes untouched.
const Patches kCalledBack = {kNoMinutesLeft};
// Read back from little-endian, \x28\x00 is 40 and \x32\x00 is 50. The DOS date is (2026 - 1980) *
// 512 + 12 * 32 + 31 = 23967, which is 0x5D9F and stored low byte first. The fields from 180 to
// 190 lie side by side, so a patch one byte too long would spill into its neighbour.
const Patches kRaisedAccess = {kNoMinutesLeft,
                               kVerifiedNumber,
                               {180, std::string("\x28\x00", 2)},
                               {182, std::string("\x9F\x5D\x00\x00", 4)},
                               {186, std::string("\x07\x00\x00\x00", 4)},
                               {190, std::string("\x03", 1)},
                               {404, std::string("\x32\x00", 2)}};
// A number that is unwanted or already in use is still written to the record, but the minutes stay
// because the caller was not hung up on. Esc at a prompt, by contrast, leaves the whole record
// alone.
const Patches kRefusedNumber = {kVerifiedNumber};

class VerificationCalls : public CallFixture, public ::testing::WithParamInterface<CallCase> {
 protected:
  // Every file of the board tree, as one text.
  std::string AllFiles() {
    // Directory iteration has no fixed order, so the joined text is fit for searching and not for
    // comparing with an expected text.
    std::string all;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(tree.root())) {
      // tree.Read takes a path relative to the tree, so the root and the one separator behind it
      // are cut off. This relies on root() having no trailing slash; with one, the first letter of
      // each name would go too.
      if (entry.is_regular_file()) all += tree.Read(entry.path().string().substr(tree.root().size() + 1));
    }
    return all;
  }
};

// One body serves all the cases. The setup has to be complete before RunCall, because the call
// runs to its end inside that one statement and nothing can be typed or answered from outside
// while it is under way.
TEST_P(VerificationCalls, EndsWithItsCodeLogAndRecord) {
  const CallCase& c = GetParam();
  WriteCallConfig(c.config);
  WriteDropFile(c.board);
  // An empty std::function throws when called, and most cases leave this one unset, hence the test
  // before the call.
  if (c.arrange) c.arrange(*this);
  for (const Keys& k : c.caller) CallerAnswers(k.prompt, k.keys);
  for (const ModemResult& m : c.modem) ModemAnswers(m.reply, m.connects);

  // The expectations from here on are not fatal: a wrong exit code still lets the log, the record
  // and the case's own check be reported. The streamed screen shows how far the call got.
  EXPECT_EQ(RunCall(), c.exitCode) << Screen();

  std::string events;
  for (const std::string& line : c.events) events += line + "\n";
  // Comparing the joined text as a whole makes order, repeats and extra lines count, so a dial too
  // many fails here even if the call ends well.
  EXPECT_EQ(LogEvents(), events);
  // The text has to be a stamped Open line, any number of stamped lines, a stamped Close line and
  // then one blank line, each ending in CR LF. kLogStamp goes in as a piece of the pattern, so it
  // must stay valid regex text.
  const std::regex framed("^" + kLogStamp + "Open [^\r]*\r\n(" + kLogStamp + "[^\r]*\r\n)*" + kLogStamp +
                          "Close [^\r]*\r\n\r\n$");
  EXPECT_TRUE(std::regex_match(LogText(), framed)) << LogText();  // the log closed
  // The expected record starts as the one the board wrote, so bytes outside the patches are
  // checked for being left alone as well as the patched ones for being changed.
  std::string expected = RecordText(dropRecord);
  for (const Patch& patch : c.record) expected.replace(patch.offset, patch.bytes.size(), patch.bytes);
  EXPECT_EQ(tree.Read("max/lastuser.bbs"), expected);
  // Checked for every ending, so the port must be closed after an abort, a lost carrier or a lost
  // line just as after a pass.
  EXPECT_FALSE(driver.IsOpen(0));

  // The code and what was typed for it stay on the screen and the line.
  EXPECT_EQ(AllFiles().find(kCode), std::string::npos);
  // Looking for kCode alone would miss a log that wrote down failed entries. The search covers the
  // regular files of the tree, among them the log and the drop file.
  EXPECT_EQ(AllFiles().find(kWrongCode), std::string::npos);
  EXPECT_EQ(screen.RowText(25).find(kCode), std::string::npos);
  // Comes last, when the call is over, so a case can look at the final screen, the bytes sent, the
  // files and the clock.
  if (c.check) c.check(*this);
}

INSTANTIATE_TEST_SUITE_P(
    Calls, VerificationCalls,
    ::testing::Values(
        CallCase{.name = "passed",
                 .caller = kUpToTheHangUp + kRightAfterTheCallBack,
                 .modem = {{"CONNECT 14400/ARQ", true}},
                 .exitCode = kExitCompleted,
                 .events = kConfirmed + std::vector<std::string>{"Hang up.", kAttempt1} + kPassed,
                 .record = kRaisedAccess,
                 .check =
                     [](CallFixture& f) {
                       // The modem's result is shown behind the dots of the dialing line, with its
                       // full text, speed and protocol included, and then the line ends.
                       EXPECT_NE(f.Shown().find("Dialing 1-613-555-1234 ... CONNECT 14400/ARQ\n"), std::string::npos);
                       const std::string sent = f.driver.SentText(0);
                       EXPECT_NE(sent.find("[INTRO]\r\nSystem's local area code: 613\r\n\r\n"), std::string::npos);
                       // The 3 tries are what the case that fails after the call-back uses up: it
                       // types three entries that do not match and gets [FAIL].
                       EXPECT_NE(sent.find("You have 60 seconds and 3 tries to make a valid entry ...\r\n\r\n"),
                                 std::string::npos);
                       EXPECT_NE(sent.find("[PASS]\r\n"), std::string::npos);
                     }},
        CallCase{.name = "passed by an ANSI caller",
                 .caller = kUpToTheHangUp + kRightAfterTheCallBack,
                 .modem = {{"CONNECT", true}},
                 .exitCode = kExitCompleted,
                 .events = kConfirmed + std::vector<std::string>{"Hang up.", kAttempt1} + kPassed,
                 .record = kRaisedAccess,
                 .board = {.emulation = 1},
                 .check =
                     [](CallFixture& f) {
                       const std::string sent = f.driver.SentText(0);
                       // The screen is cleared first and the colour set after it, so the title is
                       // the first thing drawn in bright white.
                       EXPECT_NE(sent.find("\x1B[2J\x1B[1;37mTORVIK"), std::string::npos);
                       // The 0 in \x1B[0;1;37m ends the blinking that 5 began, and as it also
                       // resets the colour, 1 and 37 have to follow it. The code is sent with its
                       // leading zero, which counts: "980" is one of the wrong entries in the case
                       // that fails after the call-back.
                       EXPECT_NE(sent.find("\x1B[33mWrite this number down: \x1B[5;37m> \x1B[0;1;37m0980\x1B[5;37m <"),
                                 std::string::npos);
                       EXPECT_EQ(sent.find('\x01'), std::string::npos);  // no colour code goes out as it is
                     }},
        CallCase{.name = "passed by an AVATAR caller",
                 .caller = kUpToTheHangUp + kRightAfterTheCallBack,
                 .modem = {{"CONNECT", true}},
                 .exitCode = kExitCompleted,
                 .events = kConfirmed + std::vector<std::string>{"Hang up.", kAttempt1} + kPassed,
                 .record = kRaisedAccess,
                 .board = {.emulation = 2},
                 .check =
                     [](CallFixture& f) {
                       const std::string sent = f.driver.SentText(0);
                       // In AVATAR \x0C clears the screen and \x16\x01 sets the colour from the
                       // byte behind it, here \x0F for bright white.
                       EXPECT_NE(sent.find("\x0C\x16\x01\x0FTORVIK"), std::string::npos);
                       // \x16\x02 turns blinking on and the next \x16\x01 colour command turns it
                       // off again, so no separate reset is sent. The literal is split before 0980
                       // because its 0 is a hex digit and would become part of the \x0F escape.
                       EXPECT_NE(sent.find("Write this number down: \x16\x01\x0F\x16\x02> \x16\x01\x0F"
                                           "0980"),
                                 std::string::npos);
                     }},
        CallCase{
            .name = "failed after the call-back",
            .caller = kUpToTheHangUp +
                      std::vector<Keys>{{kCodePrompt, "9999\r"}, {kCodePrompt, "980\r"}, {kCodePrompt, "9999\r"}},
            .modem = {{"CONNECT", true}},
            .exitCode = kExitCompleted,
            .events = kConfirmed + std::vector<std::string>{"Hang up.", kAttempt1} +
                      Repeated("User supplied password.", 3) + std::vector<std::string>{"Verification failed."},
            .record = kCalledBack,
            .check = [](CallFixture& f) { EXPECT_NE(f.driver.SentText(0).find("[FAIL]\r\n"), std::string::npos); }},
        CallCase{.name = "three busy answers",
                 .caller = kUpToTheHangUp,
                 .modem = {{"BUSY"}, {"BUSY"}, {"BUSY"}},
                 .exitCode = kExitRefused,
                 .events = kConfirmed +
                           std::vector<std::string>{"Hang up.", kAttempt1, kAttempt2, "Attempt 3: Dialing ..."} +
                           kNoConnection,
                 .record = kCalledBack,
                 .config = "LOCAL_ATTEMPTS 3\r\n"},
        CallCase{.name = "no dial tone, then a connection",
                 .caller = kUpToTheHangUp + kRightAfterTheCallBack,
                 .modem = {{"NO DIALTONE"}, {"CONNECT 2400", true}},
                 .exitCode = kExitCompleted,
                 .events = kConfirmed + std::vector<std::string>{"Hang up.", kAttempt1, kAttempt1} + kPassed,
                 .record = kRaisedAccess},
        CallCase{
            .name = "eleven answers without a dial tone",
            .caller = kUpToTheHangUp + kRightAfterTheCallBack,
            .modem = std::vector<ModemResult>(11, {"NO DIALTONE"}) + std::vector<ModemResult>{{"connect 2400", true}},
            .exitCode = kExitCompleted,
            .events = kConfirmed + std::vector<std::string>{"Hang up."} + Repeated(kAttempt1, 10) +
                      std::vector<std::string>{"No dial tone after 10 tries.", kAttempt2, kAttempt2} + kPassed,
            .record = kRaisedAccess,
            .config = "LOCAL_ATTEMPTS 2\r\n"},
        // The run of NO DIAL answers starts again after each attempt spent:
        // each of the two attempts gets its ten, and then the dialing ends.
        CallCase{.name = "a line that only ever answers no dial tone",
                 .caller = kUpToTheHangUp,
                 .modem = std::vector<ModemResult>(20, {"NO DIALTONE"}),
                 .exitCode = kExitRefused,
                 .events = kConfirmed + std::vector<std::string>{"Hang up."} + Repeated(kAttempt1, 10) +
                           std::vector<std::string>{"No dial tone after 10 tries."} + Repeated(kAttempt2, 10) +
                           std::vector<std::string>{"No dial tone after 10 tries."} + kNoConnection,
                 .record = kCalledBack,
                 .config = "LOCAL_ATTEMPTS 2\r\n"},
        CallCase{
            .name = "a modem that never stops sending lines that are no result",
            .caller = kUpToTheHangUp + kRightAfterTheCallBack,
            .modem = {{[] {
                        std::string ringing;
                        // A hundred lines are well past the 64 after which the dial loop gives up.
                        // Giving up uses the attempt: the log goes on to attempt 2, and with
                        // LOCAL_ATTEMPTS 2 that is the last one, in which the CONNECT arrives.
                        for (int i = 0; i < 100; ++i) ringing += "RINGING\r\n";
                        return ringing;
                      }()},
                      {"CONNECT 2400", true}},
            .exitCode = kExitCompleted,
            .events = kConfirmed +
                      std::vector<std::string>{"Hang up.", kAttempt1, "No modem result after 64 lines.", kAttempt2} +
                      kPassed,
            .record = kRaisedAccess,
            .config = "LOCAL_ATTEMPTS 2\r\n"},
        CallCase{
            .name = "a toll call that never connects",
            .caller = kUpToTheHangUp,
            .modem = {{"NO CARRIER"}},
            .exitCode = kExitRefused,
            .events = kScreened +
                      std::vector<std::string>{"Number listed as a toll call.", "Accepted number.",
                                               "Password generated.", "User supplied password.", "Hang up.", kAttempt1,
                                               "Adding user to unwanted file."} +
                      kNoConnection,
            .record = kCalledBack,
            .config = "LOCAL_ATTEMPTS 3\r\n",
            .arrange = [](CallFixture& f) { f.tree.Write("max/torvik/TOLL.CFG", "1-613-555\r\n"); },
            .check =
                [](CallFixture& f) {
                  // rfind with position 0 is a test of how the file begins, so what follows the ";
                  // " is not compared. The toll number is listed here without ADD_NONCONNECT,
                  // whereas the next case has it set and still lists nothing, because the line had
                  // no dial tone.
                  EXPECT_EQ(f.tree.Read("max/torvik/UNWANTED.CFG").rfind("1-613-555-1234   ; ", 0), 0u);
                  // The config asks for 3 local attempts, but the number is on the toll list and
                  // gets 1, so a single NO CARRIER ends the dialing.
                  EXPECT_NE(f.driver.SentText(0).find("TRK will make 1 attempts to reconnect."), std::string::npos);
                  EXPECT_NE(f.Screen().find("\nCarrier lost ...\n"), std::string::npos);
                  EXPECT_EQ(f.Screen().find("[FAIL]"), std::string::npos);  // ended before the screen
                }},
        CallCase{.name = "a toll call that finds no dial tone",
                 .caller = kUpToTheHangUp,
                 .modem = std::vector<ModemResult>(10, {"NO DIALTONE"}),
                 .exitCode = kExitRefused,
                 .events = kScreened +
                           std::vector<std::string>{"Number listed as a toll call.", "Accepted number.",
                                                    "Password generated.", "User supplied password.", "Hang up."} +
                           Repeated(kAttempt1, 10) +
                           std::vector<std::string>{"No dial tone after 10 tries.",
                                                    "No dial tone: number not added to unwanted file."} +
                           kNoConnection,
                 .record = kCalledBack,
                 .config = "ADD_NONCONNECT\r\n",
                 .arrange = [](CallFixture& f) { f.tree.Write("max/torvik/TOLL.CFG", "1-613-555\r\n"); },
                 .check = [](CallFixture& f) { EXPECT_FALSE(f.tree.Exists("max/torvik/UNWANTED.CFG")); }},
        // A translation's BS reaches the number: the sysop's screen draws
        // it in the number to be dialed and in the dialing line, the caller
        // and the modem get it as it is.
        CallCase{
            .name = "a number that a translation put a control byte in",
            .caller = kUpToTheHangUp,
            .exitCode = kExitRefused,
            .events = std::vector<std::string>{"User supplied number: 613-555-1234",
                                               "Number translated: 1-613-5?5-1234", "Accepted number.",
                                               "Password generated.", "User supplied password.", "Hang up.",
                                               kAttempt1} +
                      kNoConnection,
            .record = kCalledBack,
            .config = "LOCAL_ATTEMPTS 1\r\nDIAL_DELAY 5\r\n",
            .arrange = [](CallFixture& f) { f.tree.Write("max/torvik/TRNSLATE.CFG", "-555- -5\b5-\r\n"); },
            .check =
                [](CallFixture& f) {
                  // The translation turns -555- into -5, a backspace and 5-, which gives
                  // 1-613-5\b5-1234. The log has a question mark in that place, as the expected
                  // events show, while the screen keeps the byte. Unlike \x, the \b escape takes
                  // no digits, so the literal needs no split.
                  EXPECT_NE(f.Shown().find("Number to be dialed: 1-613-5\b5-1234\n"), std::string::npos) << f.Shown();
                  // No modem answer is queued for this case, so the wait runs out after DIAL_DELAY
                  // 5 and shows as TIME OUT. LOCAL_ATTEMPTS 1 makes that the end of the dialing.
                  EXPECT_NE(f.Shown().find("Dialing 1-613-5\b5-1234 ... TIME OUT\n"), std::string::npos) << f.Shown();
                  EXPECT_NE(f.driver.SentText(0).find("Number to be dialed: 1-613-5\b5-1234\r\n"), std::string::npos);
                  EXPECT_NE(f.driver.SentText(0).find("ATDT1-613-5\b5-1234\r"), std::string::npos);
                }},
        CallCase{
            .name = "a connection that does not hold",
            .caller = kUpToTheHangUp,
            .modem = {{"CONNECT 2400"}},
            .exitCode = kExitRefused,
            .events = kConfirmed + std::vector<std::string>{"Hang up.", kAttempt1, "Adding user to unwanted file."} +
                      kNoConnection,
            .record = kCalledBack,
            .config = "ADD_NONCONNECT\r\n",
            .check =
                [](CallFixture& f) {
                  // The CONNECT text alone is not taken as success: without a connection behind it
                  // the run ends as unconnected, and ADD_NONCONNECT puts the number on the list
                  // although it is a local one.
                  EXPECT_EQ(f.tree.Read("max/torvik/UNWANTED.CFG").rfind("1-613-555-1234   ; ", 0), 0u);
                }},
        CallCase{
            .name = "an unwanted number",
            .caller = {{kNumberPrompt, "\r"}, {kReturnPrompt, "\r"}},
            .exitCode = kExitRefused,
            .events = kScreened + std::vector<std::string>{"Number found in unwanted list."},
            .record = kRefusedNumber,
            .arrange = [](CallFixture& f) { f.tree.Write("max/torvik/UNWANTED.CFG", "1-613-555 ; exchange\r\n"); },
            .check = [](CallFixture& f) { EXPECT_NE(f.driver.SentText(0).find("[DENY]\r\n"), std::string::npos); }},
        CallCase{
            .name = "a number in use",
            .caller = {{kNumberPrompt, "\r"}, {kReturnPrompt, "\r"}},
            .exitCode = kExitRefused,
            .events = kScreened + std::vector<std::string>{"Duplicate phone number (Other User)."},
            .record = kRefusedNumber,
            .config = "CHECK_DUPES\r\n",
            .arrange =
                [](CallFixture& f) {
                  // The other user's record holds the number as dialed, after translation, which
                  // is the form the duplicate check has to find. The name given here comes back in
                  // the expected log line.
                  f.tree.Write("max/user.bbs",
                               RecordText(CallerRecord({.name = "Other User", .verifiedPhone = kDialedNumber})));
                },
            .check = [](CallFixture& f) { EXPECT_NE(f.driver.SentText(0).find("[DUPE]\r\n"), std::string::npos); }},
        CallCase{.name = "Esc at the number to be dialed",
                 .caller = {{kNumberPrompt, "\r"}, {kEscPrompt, "\x1B"}},
                 .exitCode = kExitRefused,
                 .events = kAccepted + std::vector<std::string>{"User aborted verification."}},
        CallCase{.name = "Esc at the verification number",
                 .caller = {{kNumberPrompt, "\r"}, {kEscPrompt, "\r"}, {kEscPrompt, "\x1B"}},
                 .exitCode = kExitRefused,
                 .events = kAccepted + std::vector<std::string>{"Password generated.", "User aborted verification."}},
        CallCase{
            .name = "Esc at the hang-up",
            .caller = {{kNumberPrompt, "\r"},
                       {kEscPrompt, "\r"},
                       {kEscPrompt, "\r"},
                       {kCodePrompt, "{code}\r"},
                       {kEscPrompt, "\x1B"}},
            .exitCode = kExitRefused,
            .events = kConfirmed + std::vector<std::string>{"User aborted verification."},
            .check =
                [](CallFixture& f) {
                  // Nothing reached the modem.
                  EXPECT_EQ(f.driver.SentText(0).find("ATH"), std::string::npos);
                  // A hang-up can show up as a DTR change as well as an ATH command, and DTR
                  // leaves no bytes in the sent text, so the port's event list is searched too.
                  EXPECT_EQ(f.driver.EventsText(0).find("DTR"), std::string::npos);
                }},
        CallCase{
            .name = "a wrong code before the hang-up",
            .caller = {{kNumberPrompt, "\r"},
                       {kEscPrompt, "\r"},
                       {kEscPrompt, "\r"},
                       {kCodePrompt, "9999\r"},
                       {kReturnPrompt, "\r"}},
            .exitCode = kExitRefused,
            .events = kConfirmed,
            .config = "PW_ATTEMPTS 1\r\n",
            .check =
                [](CallFixture& f) {
                  // PW_ATTEMPTS 1 makes the first wrong entry the last, so the notice runs
                  // straight into the prompt to return to the system instead of asking again.
                  EXPECT_NE(
                      f.driver.SentText(0).find("9999 incorrect.\r\n\r\nPress ENTER to return to system ... \r\n"),
                      std::string::npos);
                }},
        CallCase{
            .name = "the carrier lost at a prompt",
            .exitCode = kExitRefused,
            .events = {"Carrier lost."},
            .arrange = [](CallFixture& f) { f.driver.DropCarrierAt(0, f.clock.Now() + 30); },
            .check =
                [](CallFixture& f) {
                  // No answers are queued, so the call is still at its first prompt when the
                  // carrier drops 30 ticks after the setup. The prompt on the screen shows that
                  // the run got that far before it ended.
                  EXPECT_NE(f.Screen().find("Enter your telephone number: "), std::string::npos);
                  EXPECT_NE(f.Screen().find("\nCarrier lost ...\n"), std::string::npos);
                }},
        CallCase{.name = "the time limit at a prompt",
                 .caller = {{kNumberPrompt, "\r"}},
                 .exitCode = kExitRefused,
                 .events = kAccepted + std::vector<std::string>{"Time limit."},
                 .board = {.minutes = 1},
                 .check = [](CallFixture& f) { EXPECT_NE(f.Screen().find("\nTime limit ...\n"), std::string::npos); }},
        CallCase{
            .name = "a line without carrier detect waits for the connection",
            .caller = kUpToTheHangUp + kRightAfterTheCallBack,
            .modem = {{""}, {"CONNECT 9600", true}},
            .exitCode = kExitCompleted,
            .events = kConfirmed + std::vector<std::string>{"Hang up.", kAttempt1, kAttempt2} + kPassed,
            .record = kRaisedAccess,
            .config = "DIAL_DELAY 5\r\n",
            .arrange = [](CallFixture& f) { f.driver.SetCarrierWire(0, false); },
            .check =
                [](CallFixture& f) {
                  // The first, empty reply brings no result, so the wait ends after DIAL_DELAY and
                  // counts as an attempt. The CONNECT that follows is enough to go on, although
                  // the port cannot report a carrier.
                  EXPECT_NE(f.Shown().find("Dialing 1-613-555-1234 ... TIME OUT\n"), std::string::npos);
                }},
        CallCase{.name = "a line without carrier detect that never connects",
                 .caller = kUpToTheHangUp,
                 .modem = {{""}},
                 .exitCode = kExitRefused,
                 .events = kConfirmed + std::vector<std::string>{"Hang up.", kAttempt1} + kNoConnection,
                 .record = kCalledBack,
                 .config = "DIAL_DELAY 5\r\nLOCAL_ATTEMPTS 1\r\n",
                 .arrange = [](CallFixture& f) { f.driver.SetCarrierWire(0, false); }},
        // A modem that ignores DTR (&D0) and takes +++ only with a second of
        // silence around it: each pause of the hang-up string is a full
        // second, so the escape is taken and ATH0 drops the caller before the
        // dial, which connects with the modem's own CONNECT.
        CallCase{
            .name = "a modem that ignores DTR, hung up by the escape",
            .caller = kUpToTheHangUp + kRightAfterTheCallBack,
            .modem = {{"CONNECT 14400/ARQ", true}},
            .exitCode = kExitCompleted,
            .events = kConfirmed + std::vector<std::string>{"Hang up.", kAttempt1, "Response: CONNECT 14400/ARQ"} +
                      kPassed,
            .record = kRaisedAccess,
            .config = "LOG_RESPONSE\r\n",
            .arrange =
                [](CallFixture& f) {
                  f.driver.SetHangsUpOnDtr(0, false);
                  f.driver.SetEscapeGuard(0, 1.0);
                },
            .check =
                [](CallFixture& f) {
                  const std::string sent = f.driver.SentText(0);
                  // The pauses send no bytes, so the escape and ATH0 stand together in the sent
                  // text even though time passed between them. If the string is missing, find
                  // gives npos, the largest value, and the comparison fails.
                  EXPECT_LT(sent.find("+++ATH0\r"), sent.find("ATDT1-613-555-1234\r")) << sent;
                }},
        // The same modem with a guard time that the pauses do not meet: the
        // caller's call stays up, and the run ends before anything is dialled.
        CallCase{
            .name = "a modem that ignores DTR and misses the escape",
            .caller = kUpToTheHangUp,
            .modem = {{"CONNECT 14400/ARQ", true}},
            .exitCode = kExitRefused,
            .events = kConfirmed + std::vector<std::string>{"Hang up.", "Hang-up failed: carrier still present."},
            .arrange =
                [](CallFixture& f) {
                  // Both settings are needed: with DTR obeyed the caller would be gone before the
                  // escape matters, and with a guard of 1.0 the one-second pauses would satisfy
                  // the modem.
                  f.driver.SetHangsUpOnDtr(0, false);
                  f.driver.SetEscapeGuard(0, 1.5);
                },
            .check =
                [](CallFixture& f) {
                  EXPECT_EQ(f.driver.SentText(0).find("ATDT"), std::string::npos);
                  EXPECT_NE(f.Screen().find("Hanging up ...\nHang-up failed: carrier still present.\n"),
                            std::string::npos)
                      << f.Screen();
                  // Five seconds (91 ticks) after the hang-up string's last byte.
                  const auto& events = f.driver.Events(0);
                  // Searching from the back finds the last send, so events of other kinds logged
                  // after it do not shift the start of the five seconds.
                  const auto last = std::find_if(events.rbegin(), events.rend(), [](const auto& e) {
                    return e.kind == ScriptedDriver::EventKind::kSend;
                  });
                  // This has to be fatal, since the next line dereferences the iterator. It leaves
                  // just this lambda, which is the last step of the test anyway.
                  ASSERT_NE(last, events.rend());
                  // The PC clock ticks about 18.2 times a second, and 5 * 18.2 = 91. The test
                  // clock can be compared exactly because it moves with the program's waits and
                  // not with real time.
                  EXPECT_EQ(f.clock.Now() - last->tick, 91);
                }},
        // On a line without carrier detect only the modem's NO CARRIER tells
        // that the caller has gone: at any prompt it ends the run as a lost
        // carrier, before its line ends can answer the prompt or count as an
        // entry, and with nothing dialled or listed.
        CallCase{
            .name = "a caller who hangs up at the hang-up prompt of a line without carrier detect",
            .caller = {{kNumberPrompt, "\r"}, {kEscPrompt, "\r"}, {kEscPrompt, "\r"}, {kCodePrompt, "{code}\r"}},
            .exitCode = kExitRefused,
            .events = kScreened + std::vector<std::string>{"Number listed as a toll call.", "Accepted number.",
                                                           "Password generated.", "User supplied password.",
                                                           "Carrier lost."},
            .config = "ADD_NONCONNECT\r\n",
            .arrange =
                [](CallFixture& f) {
                  f.tree.Write("max/torvik/TOLL.CFG", "1-613-555\r\n");
                  f.driver.SetCarrierWire(0, false);
                  // The text in the second argument is the end of the hang-up prompt and sets off
                  // the modem's message. It must follow the program's wording, or the caller would
                  // never hang up and the case would end some other way.
                  f.driver.HangUpAfter(0, "hang up, or ESC to abort ... ", "\r\nNO CARRIER\r\n", 3);
                },
            .check =
                [](CallFixture& f) {
                  EXPECT_EQ(f.driver.SentText(0).find("ATDT"), std::string::npos);
                  // The number is a toll call and ADD_NONCONNECT is set, so a failed dial could
                  // have listed it. The missing file shows that a caller who leaves before the
                  // dial is not treated as one who could not be reached.
                  EXPECT_FALSE(f.tree.Exists("max/torvik/UNWANTED.CFG"));
                  EXPECT_NE(f.Screen().find("Press ENTER to hang up, or ESC to abort ...\nCarrier lost ...\n"),
                            std::string::npos)
                      << f.Screen();
                }},
        CallCase{
            .name = "a caller who hangs up after the call-back on a line without carrier detect",
            .caller = kUpToTheHangUp,
            .modem = {{"CONNECT 9600", true}},
            .exitCode = kExitRefused,
            .events = kConfirmed + std::vector<std::string>{"Hang up.", kAttempt1, "Carrier lost."},
            .record = kCalledBack,
            .arrange =
                [](CallFixture& f) {
                  f.driver.SetCarrierWire(0, false);
                  // This text goes out once the call-back has connected, which is why the case
                  // expects attempt 1 in the log and the minutes already zeroed in the record
                  // before the carrier is reported lost.
                  f.driver.HangUpAfter(0, "tries to make a valid entry ...\r\n\r\n", "\r\nNO CARRIER\r\n", 3);
                },
            .check =
                [](CallFixture& f) {
                  // The lost carrier follows the prompt directly, and the log has no second "User
                  // supplied password.": the line ends around NO CARRIER were not counted as an
                  // empty try.
                  EXPECT_NE(f.Screen().find("Enter your verification number:\nCarrier lost ...\n"), std::string::npos)
                      << f.Screen();
                }},
        // Keys typed right behind Enter at the hang-up prompt wait in the
        // watch, not in the driver: the purge after the connection takes them too.
        CallCase{.name = "keys typed ahead on a line without carrier detect are thrown away at the call-back",
                 .caller = {{kNumberPrompt, "\r"},
                            {kEscPrompt, "\r"},
                            {kEscPrompt, "\r"},
                            {kCodePrompt, "{code}\r"},
                            {kEscPrompt, "\r5"},
                            {kCodePrompt, "{code}\r"}},
                 .modem = {{"CONNECT 9600", true}},
                 .exitCode = kExitCompleted,
                 .events = kConfirmed + std::vector<std::string>{"Hang up.", kAttempt1} + kPassed,
                 .record = kRaisedAccess,
                 .arrange = [](CallFixture& f) { f.driver.SetCarrierWire(0, false); }},
        // The caller hangs up while a screen goes out; the modem, in command
        // state with echo on, sends back all that follows: after its NO
        // CARRIER nothing it sends is a key.
        CallCase{
            .name = "a caller who hangs up during a screen, the modem echoing what follows",
            .caller = {{kNumberPrompt, "\r"}, {kEscPrompt, "\r"}},
            .exitCode = kExitRefused,
            .events = kAccepted + std::vector<std::string>{"Password generated.", "Carrier lost."},
            .arrange =
                [](CallFixture& f) {
                  f.driver.SetCarrierWire(0, false);
                  // Set off by the [PASSCODE] screen, so the caller is gone while the program
                  // still has the rest of that screen and a prompt to send, which the modem then
                  // echoes back.
                  f.driver.HangUpAfter(0, "[PASSCODE]\r\n", "\r\nNO CARRIER\r\n", 0);
                },
            .check =
                [](CallFixture& f) {
                  const std::string sent = f.driver.SentText(0);
                  // The two searches belong together. The first shows that the prompt was still
                  // sent after the hang-up, the second that nothing echoed back answered it, as
                  // the next prompt did not come.
                  EXPECT_NE(sent.find("Press ENTER to continue, or ESC to abort ... "), std::string::npos);
                  EXPECT_EQ(sent.find("Enter your verification number: "), std::string::npos) << sent;
                }},
        // A line that goes (the server killed, the adapter unplugged) ends
        // the run at once in every stage, and the caller is never listed.
        CallCase{
            .name = "the line lost at a prompt",
            .caller = {{kNumberPrompt, "\r"}, {kEscPrompt, "\r"}, {kEscPrompt, "\r"}},
            .exitCode = kExitRefused,
            .events = kAccepted + std::vector<std::string>{"Password generated.", "Line lost."},
            .arrange = [](CallFixture& f) { f.driver.GoneAfter(0, kCodePrompt, 5); },
            .check =
                [](CallFixture& f) {
                  // A line that has gone gets its own wording on the screen and in the log, so it
                  // can be told from a caller who hung up.
                  EXPECT_NE(f.Screen().find("\nLine lost ...\n"), std::string::npos) << f.Screen();
                  // Equal clocks mean that not one tick was waited after the loss; a prompt that
                  // went on to its time limit would fail here.
                  EXPECT_EQ(f.clock.Now(), f.driver.GoneSince(0));  // at the poll that found it
                }},
        CallCase{
            .name = "the line lost in the hang-up string",
            .caller = kUpToTheHangUp,
            .exitCode = kExitRefused,
            .events = kConfirmed + std::vector<std::string>{"Hang up.", "Line lost."},
            .arrange = [](CallFixture& f) { f.driver.GoneAfter(0, "+++", 3); },
            .check =
                [](CallFixture& f) {
                  // The line goes shortly after +++ is sent, within the pause that separates it
                  // from ATH0, so the second half of the hang-up string must not appear.
                  EXPECT_EQ(f.driver.SentText(0).find("ATH0"), std::string::npos);  // the pause ended with the line
                  EXPECT_EQ(f.clock.Now(), f.driver.GoneSince(0));
                }},
        CallCase{
            .name = "the line lost while dialing",
            .caller = kUpToTheHangUp,
            .exitCode = kExitRefused,
            .events = kConfirmed + std::vector<std::string>{"Hang up.", kAttempt1, "Line lost."},
            .config = "ADD_NONCONNECT\r\nLOCAL_ATTEMPTS 3\r\n",
            .arrange = [](CallFixture& f) { f.driver.GoneAfter(0, kDialCommand, 30); },
            .check =
                [](CallFixture& f) {
                  // With ADD_NONCONNECT set, an ordinary failed dial would list the number. A lost
                  // line says nothing about the caller, so it must not, and the attempts left from
                  // LOCAL_ATTEMPTS 3 are not used either.
                  EXPECT_FALSE(f.tree.Exists("max/torvik/UNWANTED.CFG"));
                  EXPECT_EQ(f.clock.Now(), f.driver.GoneSince(0));  // not DIAL_DELAY later
                  // No result stands behind the dots, unlike the TIME OUT of a wait that ran its
                  // full length.
                  EXPECT_NE(f.Screen().find("Dialing 1-613-555-1234 ...\nLine lost ...\n"), std::string::npos)
                      << f.Screen();
                }},
        CallCase{.name = "a caller who keeps typing and a modem that chatters",
                 .caller = kUpToTheHangUp + std::vector<Keys>{{"Hanging up ... ", "5555\r"}} + kRightAfterTheCallBack,
                 .modem =  // The caller's Enter right behind the CONNECT would be a first, empty try.
                 {{"RING\r\n\r\nOK\r\nATDT1-6\r\nCONNECT 14400/ARQ\r\n\r", true}},
                 .exitCode = kExitCompleted,
                 .events = kConfirmed +
                           std::vector<std::string>{"Hang up.", kAttempt1, "Response: RING", "Response: OK",
                                                    "Response: ATDT1-6", "Response: CONNECT 14400/ARQ"} +
                           kPassed,
                 .record = kRaisedAccess,
                 .config = "LOG_RESPONSE\r\n"}),
    [](const auto& info) {
      std::string name = info.param.name;
      // GoogleTest accepts letters, digits and underscores in these names, so "no dial tone, then
      // a connection" becomes no_dial_tone__then_a_connection. Names that differ only in
      // punctuation would collide, and GoogleTest rejects duplicates. The cast keeps a negative
      // char from reaching isalnum, where it is undefined.
      for (char& ch : name) ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
      return name;
    });

}  // namespace
}  // namespace torvik
