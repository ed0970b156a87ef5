// The set-up check on a board tree: a good tree passes with nothing to mend,
// each broken tree names its fault, and the tree is left as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "board/config_text.h"
#include "board/file_probe.h"
#include "board/record_bytes.h"
#include "board/temp_tree.h"
#include "fakes/door_user.h"
#include "fakes/scripted_driver.h"
#include "platform/clock.h"
#include "platform/serial/fossil.h"
#include "programs/trkcheck/config_check.h"

namespace torvik {
namespace {

using testing::Caller;
using testing::CallerRecord;
using testing::RecordText;
using testing::TempTree;

// The fixed day handed to each check, written month, day, year, so that results do not depend on
// the real date. Expected texts lean on it: count-file lines of 2026-06-15 are today's and one of
// 2026-06-14 is another day's, and the dashed date 12-31-26 is expected back as 06/12/2026, whose
// month and year are the ones here. Change the day and those texts must change too.
const Date kToday{6, 15, 2026};
// Build writes one NAME.SCR for each name here. A name left out would cost the good tree its clean
// result: a missing READY is a failure, and a missing DUPE a warning.
const char* const kScreens[] = {"INTRO", "DENY", "DUPE", "PASSCODE", "READY", "PASS", "FAIL"};

// Keeps the order of the list, which ExpectFindings relies on, and returns the bare text without
// the mark that FormatFinding puts before it.
std::vector<std::string> TextsMarked(const Checklist& list, Mark mark) {
  std::vector<std::string> texts;
  for (const Finding& finding : list.findings()) {
    if (finding.mark == mark) texts.push_back(finding.text);
  }
  return texts;
}

// Ends each finding with a line feed, so a test can search for a whole line up to its end. The
// same text serves as the message when an expectation fails.
std::string AllLines(const Checklist& list) {
  std::string text;
  for (const Finding& finding : list.findings()) text += FormatFinding(finding) + "\n";
  return text;
}

// Each expected text is part of one finding, in order, and there are no others.
void ExpectFindings(const std::vector<std::string>& found, const std::vector<std::string>& expected,
                    const std::string& all) {
  // The sizes must agree before the loop, which indexes both vectors by the same i. A fatal
  // assertion leaves only this helper, so a caller's loop still goes on to its next case.
  ASSERT_EQ(found.size(), expected.size()) << all;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    // A match anywhere in the finding is enough, so a table row may leave out the start or the
    // tail of a long message.
    EXPECT_NE(found[i].find(expected[i]), std::string::npos) << "expected: " << expected[i] << "\n" << all;
  }
}

// A board set up as a sysop would: node 1, every screen compiled, the lists
// written, the log already there, a modem line without a call on it.
class Board {
 public:
  // The members below are initialised before this body runs, so Build can already write to the
  // tree and script the driver.
  Board() { Build(); }

  // The good tree again, whatever a case did to it.
  void Build() {
    // Empties the root but keeps the root itself, so paths a test worked out earlier stay valid. A
    // symbolic link is removed as a link and its target is not followed, which matters after the
    // case that links the drop file to the user file.
    for (const auto& entry : std::filesystem::directory_iterator(tree.root())) std::filesystem::remove_all(entry);
    WriteConfig("");
    // The drop file of node 1, hence the 01 in its name. It holds one record of the default
    // Caller, which the good-board test expects to read as "Pat Caller", Priv 10.
    tree.Write("max/lastus01.bbs", RecordText(CallerRecord(Caller{})));
    tree.Write("max/user.bbs", RecordText(CallerRecord(Caller{.name = "Ann"})) +
                                   RecordText(CallerRecord(Caller{.name = "Bob", .verifiedPhone = "1-613-555-0100"})));
    // Compiled screens may still show a tilde, or a tilde number, as text.
    for (const char* screen : kScreens) {
      // Two 0x01 pairs give the "2 colour codes" of the good board. For INTRO the size is 2 + 5
      // for the name + 4 for the blank and ~1~ + 2 for CR LF, then 2 + 1 + 2, which makes the
      // expected 18 bytes. The tilde number is there on purpose: with colour codes beside it, the
      // screen must not be taken for an uncompiled source.
      tree.Write(std::string("max/torvik/") + screen + ".SCR",
                 "\x01\x0e" + std::string(screen) + " ~1~\r\n\x01\x07~\r\n");
    }
    // Two translations are expected from these three lines: the comment line does not count, a tab
    // parts pattern and replacement as a blank does, and a pattern with no replacement counts and
    // draws no warning.
    tree.Write("max/torvik/TRNSLATE.CFG", "; exchanges renumbered\r\n-555-\t-556- ; a tab between\r\n1-613-\r\n");
    tree.Write("max/torvik/TOLL.CFG", "1-900 ; premium\r\n\r\n");
    tree.Write("max/torvik/UNWANTED.CFG", "1-613-555-0000   ; 01/02 10:00:00Someone\r\n");
    // An empty log is enough for "opens for appending". Without the file the check would say "not
    // there yet" instead.
    tree.Write("torv01.log", "");
    // The driver outlives a single case, so its answers must be put back here as the files are.
    // Otherwise the case that silences it, or one that raises carrier, would spill into the next.
    driver.SetAnswers(true);
    // The driver counts ports from 0 and the switches from 1, so index 0 here is the line that -P1
    // names.
    driver.SetCarrier(0, false);
    driver.SetCarrierWire(0, true);
  }

  // The four usual lines, then extra (a key given again there wins).
  void WriteConfig(const std::string& extra, const std::string& area = "LOCAL_AREA 613\r\n") {
    tree.Write("torvik.cfg", testing::BoardConfig(tree, extra, area));
  }
  // As the verifier names it: the -C value upper-cased.
  std::string ConfigName() const { return UpperStr(PString(tree.Path("torvik.cfg"))).str(); }

  // Runs the check as node 1 on this tree's configuration. The extra words go last, and without a
  // -P among them the line is not examined, so most cases need no driver at all.
  Checklist Check(const std::vector<std::string>& extra = {}) {
    std::vector<std::string> arguments{"-C" + tree.Path("torvik.cfg"), "-N1"};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    // Stands in for the environment: only TORVIK_COM1 has a value and any other name gives null,
    // so variables set on the machine that runs the tests cannot change a finding.
    return CheckBoard(CheckSetup{arguments, kToday, [](const std::string& variable) -> const char* {
                                   return variable == "TORVIK_COM1" ? "/dev/ttyUSB7" : nullptr;
                                 }});
  }

  // The order of these four members matters. The driver is built on the clock and the installer on
  // the driver, and destruction runs backwards, so the installer goes first, while the driver it
  // points to still exists.
  TempTree tree;
  ManualClock clock{0};
  ScriptedDriver driver{clock};
  ScopedFossilDriver installed{&driver};
};

const std::vector<std::string> kWithLine = {"-P1", "-B38400"};

TEST(BoardCheck, AGoodBoardHasNothingToMend) {
  Board board;
  const TempTree& tree = board.tree;
  const Checklist list = board.Check(kWithLine);
  const std::string all = AllLines(list);
  EXPECT_TRUE(list.Ready()) << all;
  EXPECT_EQ(list.Count(Mark::kWarn), 0u) << all;
  EXPECT_EQ(SummaryLine(list), "ok    ready for callers (0 failures, 0 warnings)");
  // Each string begins with its mark and ends with a line feed, so nothing may follow the expected
  // text on its line. Findings that are not listed here do not fail the test; the counts of
  // failures and warnings above cover those that would matter.
  for (const std::string& line : std::vector<std::string>{
           "ok    switches: port 1, 38400 bit/s, node 1\n",
           "ok    LOCAL_AREA \"613\" (line 1)\n",
           "ok    MAX_DIR \"" + tree.Path("max/") + "\" (line 2)\n",
           "ok    PASS_PRIV 30 (default)\n",
           "ok    PASS_XPDATE 0 (no date) (default)\n",
           "ok    DIAL_HANGUP \"v`^~+++~ATH0|\" (default)\n",
           "info  node 1: drop file LASTUS01.BBS, log " + tree.Path("torv01.log") + "\n",
           "ok    drop file " + tree.Path("max/lastus01.bbs") + ": a whole record (\"Pat Caller\", Priv 10)\n",
           "ok    user file " + tree.Path("max/user.bbs") + ": 2 records (read only with CHECK_DUPES on)\n",
           "ok    screen INTRO " + tree.Path("max/torvik/INTRO.SCR") + ": 18 bytes, 2 colour codes\n",
           "ok    translation list " + tree.Path("max/torvik/TRNSLATE.CFG") + ": 2 translations\n",
           "ok    toll list " + tree.Path("max/torvik/TOLL.CFG") + ": 1 entry\n",
           "ok    unwanted list " + tree.Path("max/torvik/UNWANTED.CFG") + ": 1 entry, opens for appending\n",
           "ok    log " + tree.Path("torv01.log") + ": opens for appending\n",
           "info  line 1: TORVIK_COM1=/dev/ttyUSB7\n",
           "ok    line 1: opens\n",
           "ok    line 1: carrier absent: no call now, as a modem set to AT&C1 reports it\n",
           "info  the dial-back needs a modem that reports carrier (AT&C1) and hangs up when DTR drops (AT&D2): one "
           "that ignores DTR (AT&D0, as some come from the factory) is hung up only by the +++ escape of DIAL_HANGUP, "
           "and where that fails too the caller's call stays up and torvik ends the run (\"Hang-up failed: carrier "
           "still present.\"); on a line without carrier detect, end the line's name with ,local\n",
       }) {
    EXPECT_NE(all.find(line), std::string::npos) << line << all;
  }
  // Opening the port and looking at carrier is all that the check may do to the line. Bytes sent
  // here could disturb a modem that is in use by the board.
  EXPECT_FALSE(board.driver.IsOpen(0)) << "the line is closed again";
  EXPECT_EQ(board.driver.SentText(0), "") << "nothing is sent to the modem";
}

TEST(BoardCheck, WithoutAPortTheLineIsNotChecked) {
  Board board;
  const Checklist list = board.Check();
  EXPECT_TRUE(list.Ready()) << AllLines(list);
  // The finding about the line comes last in the list, which is why back() finds it. A check added
  // after it would break this.
  EXPECT_EQ(list.findings().back().text, "line: not checked (give -P with the port the board passes to torvik)");
  // No event at all means that the port was not even opened, not just that it was closed again.
  EXPECT_TRUE(board.driver.Events(0).empty());
}

// One board serves the whole table. Each row starts from the good tree, breaks one thing and lists
// its failures completely and in order, so a fault that sets off a second failure elsewhere is
// caught as well.
TEST(BoardCheck, EachBrokenTreeNamesItsFault) {
  Board board;
  // Ends in a slash, so names can be joined on directly. The paths are worked out once, before the
  // loop, because Build keeps the same root.
  const std::string root = board.tree.root() + "/";
  const std::string max = root + "max/";
  const std::string trk = root + "max/torvik/";
  // The whole path in upper case, as the messages name the configuration. The path in brackets is
  // another matter: it shows the name found on disk, torvik.cfg for the FIFO, and the upper-case
  // TORVIK.CFG when there is no such file.
  const std::string cfg = board.ConfigName();
  struct Case {
    std::string fault;
    // Runs after Build, so it always starts from the good tree and need only make its one change.
    std::function<void(Board&)> breakTree;
    // Parts of the failures expected, one string for each finding. The count must match as well as
    // the order.
    std::vector<std::string> fails;
    // More switches for Check. The default lets most rows leave it out; those about a switch or
    // about the line fill it in.
    std::vector<std::string> extra = {};
  };
  const std::vector<Case> cases = {
      {"missing configuration",
       [](Board& b) { std::filesystem::remove(b.tree.Path("torvik.cfg")); },
       {"Unable to open " + cfg + " (" + root + "TORVIK.CFG: missing)"}},
      {"configuration a FIFO",
       [](Board& b) {
         // The regular file has to go before a FIFO can take its name. An ordinary open of a FIFO
         // for reading waits until somebody writes, so the check has to look at the kind of file
         // first, or this case would hang rather than fail.
         std::filesystem::remove(b.tree.Path("torvik.cfg"));
         b.tree.MakeFifo("torvik.cfg");
       },
       {"Unable to open " + cfg + " (" + root + "torvik.cfg: a FIFO, not a regular file)"}},
      {"unknown keys, each named",
       [](Board& b) { b.WriteConfig("FOO 1\r\nPASS_PRIV 40\r\nbar\r\n"); },
       {"line 5: Invalid token in " + cfg + " - FOO", "line 7: Invalid token in " + cfg + " - BAR"}},
      {"no LOCAL_AREA",
       [](Board& b) { b.WriteConfig("", ""); },
       {"LOCAL_AREA \"\": Invalid or missing LOCAL_AREA token in " + cfg + "."}},
      {"LOCAL_AREA of two",
       [](Board& b) { b.WriteConfig("", "LOCAL_AREA 61\r\n"); },
       {"LOCAL_AREA \"61\" (line 1): Invalid or missing LOCAL_AREA token in " + cfg + "."}},
      {"missing MAX_DIR",
       [](Board& b) { b.WriteConfig("MAX_DIR " + b.tree.Path("nomax/") + "\r\n"); },
       {"MAX_DIR " + root + "nomax/: missing"}},
      {"short drop file",
       [](Board& b) { b.tree.Write("max/lastus01.bbs", std::string(459, 'x')); },
       {"drop file " + max +
        "lastus01.bbs: 459 bytes, less than one 460-byte record: a run ends with \"Unable to "
        "read a whole user record from "}},
      {"drop file of three records",
       [](Board& b) { b.tree.Write("max/lastus01.bbs", std::string(1380, 'x')); },
       {"drop file " + max +
        "lastus01.bbs: 1380 bytes, more than one 460-byte record: a run ends with \"Unable to "
        "use " +
        max + "LASTUS01.BBS as the drop file: it holds more than one 460-byte user record\" (a user file?)"}},
      {"drop file a link to the user file",
       [](Board& b) {
         // The link's target is relative and so is looked up in max, beside the link. Both names
         // then lead to one file. That file holds two records, yet the only failure expected is
         // the one about the same file, not one about its size.
         std::filesystem::remove(b.tree.Path("max/lastus01.bbs"));
         std::filesystem::create_symlink("user.bbs", b.tree.Path("max/lastus01.bbs"));
       },
       {"drop file " + max + "lastus01.bbs: the same file as the user file " + max +
        "user.bbs: a run ends with "
        "\"Unable to use " +
        max + "LASTUS01.BBS as the drop file: it is the user file " + max + "USER.BBS\""}},
      {"drop file a directory",
       [](Board& b) {
         std::filesystem::remove(b.tree.Path("max/lastus01.bbs"));
         b.tree.MakeDirectory("max/lastus01.bbs");
       },
       {"drop file " + max + "lastus01.bbs: a directory, not a regular file: a run ends with \"Unable to open "}},
      {"user file of part records",
       [](Board& b) { b.tree.Write("max/user.bbs", std::string(461, '\0')); },
       {"user file " + max + "user.bbs: 461 bytes, not a whole number of 460-byte records"}},
      {"user file missing with CHECK_DUPES on",
       [](Board& b) {
         // The key has to be on for this to be a failure. With CHECK_DUPES off the same missing
         // file is only a warning, as the table of warnings shows.
         b.WriteConfig("CHECK_DUPES\r\n");
         std::filesystem::remove(b.tree.Path("max/user.bbs"));
       },
       {"user file " + max + "USER.BBS: missing: with CHECK_DUPES on a run ends when it screens the number"}},
      {"missing screen",
       [](Board& b) { std::filesystem::remove(b.tree.Path("max/torvik/READY.SCR")); },
       {"screen READY " + trk + "READY.SCR: missing"}},
      {"screen an uncompiled source",
       [](Board& b) { b.tree.Write("max/torvik/PASS.SCR", "~14~Well done\r\n"); },
       {"screen PASS " + trk +
        "PASS.SCR: tilde numbers and no colour codes, an uncompiled notation source: did you "
        "run txt2scr?"}},
      {"screen named as its source",
       [](Board& b) {
         // The configuration itself names the source file as the screen, so the file exists and
         // can be read. What gives it away is its content: tilde numbers with no 0x01 colour code
         // among them.
         b.WriteConfig("FAIL FAIL.TXT\r\n");
         b.tree.Write("max/torvik/FAIL.TXT", "~12~Sorry~7~\r\n");
       },
       {"screen FAIL " + trk + "FAIL.TXT: tilde numbers and no colour codes"}},
      {"screen left uncompiled beside its source",
       [](Board& b) {
         // The source is written in lower case while the screen's name is in upper case, so the
         // hint about txt2scr also shows that the neighbour is found whatever its case.
         std::filesystem::remove(b.tree.Path("max/torvik/INTRO.SCR"));
         b.tree.Write("max/torvik/intro.txt", "~14~Hello\r\n");
       },
       {"screen INTRO " + trk + "INTRO.SCR: missing; " + trk + "intro.txt is there: did you run txt2scr?"}},
      {"a FIFO as a list",
       [](Board& b) {
         std::filesystem::remove(b.tree.Path("max/torvik/TOLL.CFG"));
         b.tree.MakeFifo("max/torvik/TOLL.CFG");
       },
       {"toll list " + trk + "TOLL.CFG: a FIFO, not a regular file: a run ends when it screens the number"}},
      {"missing toll list",
       [](Board& b) { std::filesystem::remove(b.tree.Path("max/torvik/TOLL.CFG")); },
       {"toll list " + trk + "TOLL.CFG: missing: a run ends when it screens the number"}},
      {"missing translation list",
       [](Board& b) { std::filesystem::remove(b.tree.Path("max/torvik/TRNSLATE.CFG")); },
       {"translation list " + trk + "TRNSLATE.CFG: missing"}},
      {"unwanted list a directory",
       [](Board& b) {
         std::filesystem::remove(b.tree.Path("max/torvik/UNWANTED.CFG"));
         b.tree.MakeDirectory("max/torvik/UNWANTED.CFG");
       },
       {"unwanted list " + trk + "UNWANTED.CFG: a directory, not a regular file"}},
      {"log directory missing",
       [](Board& b) { b.WriteConfig("LOGFILE " + b.tree.Path("logs/torvik.log") + "\r\n"); },
       {"log " + root + "logs/torv01.log: missing, and cannot be created: its directory " + root +
        "logs is missing: a run ends at its start with \"Unable to open or create " + root + "logs/torv01.log\""}},
      {"log directory a file",
       [](Board& b) {
         // A plain file now stands where the path needs a directory, so the system answers "Not a
         // directory" rather than "missing" as in the row before. LOGFILE says torvik.log, but the
         // finding names torv01.log, the log of node 1.
         b.tree.Write("logs", "");
         b.WriteConfig("LOGFILE " + b.tree.Path("logs/torvik.log") + "\r\n");
       },
       {"log " + root + "logs/torv01.log: cannot be reached: Not a directory"}},
      {"invalid switch",
       [](Board&) {},
       {"Invalid parameter - -X9 (torvik stops here, before it reads a file)"},
       {"-X9"}},
      {"line that does not open",
       [](Board& b) { b.driver.SetAnswers(false); },
       {"line 1: does not open: Fossil driver not responding!"},
       kWithLine},
      {"port 0", [](Board&) {}, {"line 0: -P0 names no port"}, {"-P0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    // Must come before breakTree, since it wipes the tree. It also undoes what the row before did
    // to the files and the driver.
    board.Build();
    c.breakTree(board);
    const Checklist list = board.Check(c.extra);
    EXPECT_FALSE(list.Ready());
    ExpectFindings(TextsMarked(list, Mark::kFail), c.fails, AllLines(list));
  }
}

// A value typed apart from its switch: the failure, then how it is written.
TEST(BoardCheck, AValueApartFromItsSwitchIsShownWrittenTogether) {
  Board board;
  board.Build();
  const Checklist list = board.Check({"-P", "1"});
  // The stray 1 is what gets named, not the -P before it.
  EXPECT_EQ(TextsMarked(list, Mark::kFail),
            std::vector<std::string>{"Invalid parameter - 1 (torvik stops here, before it reads a file)"});
  // The hint is the only finding of this mark. A good board has others, such as the line with its
  // drop file and log, so the equality also shows that the check went no further than the
  // switches.
  EXPECT_EQ(TextsMarked(list, Mark::kInfo),
            std::vector<std::string>{"A switch takes its value in the same word: -P1, not -P 1."});
}

// What a run survives but the sysop probably did not mean.
TEST(BoardCheck, WarningsLeaveTheBoardReady) {
  Board board;
  const std::string trk = board.tree.root() + "/max/torvik/";
  struct Case {
    std::string what;
    std::function<void(Board&)> change;
    // Part of the one warning that the change must cause. Numbers are quoted as the field holds
    // them: 300 for PW_ATTEMPTS comes back as 300 - 256 = 44.
    std::string warning;
    std::vector<std::string> extra = {};
  };
  // The odd dates follow from packing day, month and year into neighbouring bit fields of 5, 4 and
  // 7 bits, the year counted from 1980. In 1/33/26 the day 33 is 32 + 1, so 1 stays and 1 carries
  // into the month: 02/01/2026. In 31/12/96 the month 31 is 16 + 15, so 15 stays and the year goes
  // up by one: 15/12/1997. In 2/30/26 the 30 fits its field, and 02/30/2026 comes back unchanged.
  const std::vector<Case> cases = {
      {"a flag with a value", [](Board& b) { b.WriteConfig("CHECK_DUPES NO\r\n"); },
       "CHECK_DUPES on (line 5): a flag is switched on by its key alone; \"NO\" is ignored"},
      {"a number cut to its field", [](Board& b) { b.WriteConfig("PW_ATTEMPTS 300\r\n"); },
       "PW_ATTEMPTS 44 (line 5): \"300\" is read as 44"},
      {"a number with a unit", [](Board& b) { b.WriteConfig("VERIFY_TIME 90s\r\n"); },
       "VERIFY_TIME 90 (line 5): \"90s\" is read as 90"},
      {"a date written day first", [](Board& b) { b.WriteConfig("PASS_XPDATE 31/12/96\r\n"); },
       "PASS_XPDATE 15/12/1997 (line 5): \"31/12/96\" gives no valid month and day"},
      {"a day not in the month", [](Board& b) { b.WriteConfig("PASS_XPDATE 2/30/26\r\n"); },
       "PASS_XPDATE 02/30/2026 (line 5): \"2/30/26\" gives no valid month and day"},
      {"a day that packs into the next month", [](Board& b) { b.WriteConfig("PASS_XPDATE 1/33/26\r\n"); },
       "PASS_XPDATE 02/01/2026 (line 5): \"1/33/26\" gives no valid month and day"},
      {"a year the record cannot hold", [](Board& b) { b.WriteConfig("PASS_XPDATE 12/31/1975\r\n"); },
       "\"12/31/1975\" falls outside 1980 to 2107"},
      {"a date written with dashes", [](Board& b) { b.WriteConfig("PASS_XPDATE 12-31-26\r\n"); },
       "PASS_XPDATE 06/12/2026 (line 5): \"12-31-26\" is read as 06/12/2026: a dash joins numbers instead of parting "
       "them"},
      {"a date of 0", [](Board& b) { b.WriteConfig("PASS_XPDATE 0\r\n"); },
       "(line 5): \"0\" names no day, so each run writes the day it runs"},
      {"a date left empty", [](Board& b) { b.WriteConfig("PASS_XPDATE\r\n"); }, "(line 5): \"\" names no day"},
      {"a key given twice", [](Board& b) { b.WriteConfig("TRK_DIR " + b.tree.Path("max/torvik/") + "\r\n"); },
       "line 5: TRK_DIR again; the value of line 3 is replaced"},
      {"an area code of letters", [](Board& b) { b.WriteConfig("", "LOCAL_AREA abc\r\n"); },
       "LOCAL_AREA \"abc\" (line 1): not three digits"},
      {"no drop file yet", [](Board& b) { std::filesystem::remove(b.tree.Path("max/lastus01.bbs")); },
       "drop file " + board.tree.root() + "/max/LASTUS01.BBS: not there now"},
      {"no user file, CHECK_DUPES off", [](Board& b) { std::filesystem::remove(b.tree.Path("max/user.bbs")); },
       "user file " + board.tree.root() + "/max/USER.BBS: missing (read only with CHECK_DUPES on)"},
      {"no DUPE screen, CHECK_DUPES off", [](Board& b) { std::filesystem::remove(b.tree.Path("max/torvik/DUPE.SCR")); },
       "screen DUPE " + trk + "DUPE.SCR: missing (shown only with CHECK_DUPES on)"},
      {"an empty screen", [](Board& b) { b.tree.Write("max/torvik/DENY.SCR", ""); },
       "screen DENY " + trk + "DENY.SCR: empty"},
      {"a screen compiled from a source of LF line ends",
       [](Board& b) { b.tree.Write("max/torvik/DENY.SCR", "\x01\x0CNot this number.\nCall the sysop.\n\x01\x0A\r\n"); },
       "screen DENY " + trk +
           "DENY.SCR: line feeds without a carriage return: was its source saved with LF line ends? "
           "txt2scr reads such a source as one line, cut at 255 bytes (save it with CR LF, then run txt2scr)"},
      {"a translation line of three words",
       [](Board& b) { b.tree.Write("max/torvik/TRNSLATE.CFG", "-555- -556-\r\n1-416 555 1-905 ; area split\r\n"); },
       "translation list " + trk +
           "TRNSLATE.CFG line 2: \"1-416 555 1-905 \": a pattern and a replacement, then "
           "\"1-905\", which no translation uses"},
      {"a translation line with a control byte",
       [](Board& b) {
         // The literal is split because a hex escape takes in all the hex digits that follow it:
         // written in one piece, the 5 and 6 would become part of the escape. The finding shows
         // the byte as a question mark.
         b.tree.Write("max/torvik/TRNSLATE.CFG",
                      "-555- -5\x08"
                      "56-\r\n");
       },
       "TRNSLATE.CFG line 1: \"-555- -5?56-\" holds a control byte"},
      {"a translation that changes nothing",
       [](Board& b) { b.tree.Write("max/torvik/TRNSLATE.CFG", "-555- -555-\r\n"); },
       "TRNSLATE.CFG line 1: \"-555- -555-\" changes nothing"},
      {"a toll entry with a blank inside", [](Board& b) { b.tree.Write("max/torvik/TOLL.CFG", "\r\n1 900\r\n"); },
       "toll list " + trk + "TOLL.CFG line 2: \"1 900\" holds a blank, which no number does: it never matches"},
      {"an unwanted entry with a tab", [](Board& b) { b.tree.Write("max/torvik/UNWANTED.CFG", "1-900\t; never\r\n"); },
       "UNWANTED.CFG line 1: \"1-900?\" holds a tab, which no number does: it never matches"},
      {"a toll entry saved in UTF-8 with a no-break space",
       [](Board& b) { b.tree.Write("max/torvik/TOLL.CFG", "1-416-\xC2\xA0; Toronto\r\n"); },
       "TOLL.CFG line 1: \"1-416-\xC2\xA0\" holds the byte 0xC2, which no number does: it never matches"},
      {"a translation saved in UTF-8",
       [](Board& b) { b.tree.Write("max/torvik/TRNSLATE.CFG", "-555-\xC2\xA0 -556-\r\n"); },
       "TRNSLATE.CFG line 1: \"-555-\xC2\xA0 -556-\" holds the byte 0xC2, which no number holds and no modem dials"},
      {"an unwanted list whose last line was cut short",
       [](Board& b) { b.tree.Write("max/torvik/UNWANTED.CFG", "1-613-555-0000   ; 01/02 10:00:00Someone\r\n1-"); },
       "unwanted list " + trk +
           "UNWANTED.CFG line 2: \"1-\" has no line end: read as a line that a write cut "
           "short, and not used (end it with a line end if it is meant)"},
      {"a translation list whose last line has no line end",
       [](Board& b) { b.tree.Write("max/torvik/TRNSLATE.CFG", "-555- -556-\r\n-557- -5"); },
       "TRNSLATE.CFG line 2: \"-557- -5\" has no line end"},
      {"carrier with no call", [](Board& b) { b.driver.SetCarrier(0, true); },
       "line 1: carrier present: a call is up now (a caller, or modemsim's simulated call), or the modem reports "
       "carrier always (AT&C0)",
       kWithLine},
      {"a line without carrier detect", [](Board& b) { b.driver.SetCarrierWire(0, false); },
       "line 1: no modem lines (a pty): carrier read as present; the hang-up cannot be seen, so a call-back on this "
       "line cannot be proven (a caller whose call was never dropped could type CONNECT and pass); a caller who "
       "hangs up is seen only by the modem's NO CARRIER",
       kWithLine},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    board.Build();
    c.change(board);
    const Checklist list = board.Check(c.extra);
    // A warning must not stop the board from being ready; only a failure does that in the table of
    // broken trees.
    EXPECT_TRUE(list.Ready());
    ExpectFindings(TextsMarked(list, Mark::kWarn), {c.warning}, AllLines(list));
  }
}

// Both files are ones that a run creates when it first needs them, so their absence is reported as
// ok provided the directory takes new files. The toll list differs: nothing makes it, and a
// missing one is a failure.
TEST(BoardCheck, MissingListsThatAreMadeLaterPass) {
  Board board;
  std::filesystem::remove(board.tree.Path("max/torvik/UNWANTED.CFG"));
  std::filesystem::remove(board.tree.Path("torv01.log"));
  const Checklist list = board.Check();
  const std::string all = AllLines(list);
  EXPECT_TRUE(list.Ready()) << all;
  const std::string trk = board.tree.root() + "/max/torvik";
  EXPECT_NE(all.find("ok    unwanted list " + trk + "/UNWANTED.CFG: not there yet; its directory " + trk +
                     " lets it be created (no number is unwanted until then)\n"),
            std::string::npos)
      << all;
  EXPECT_NE(all.find("ok    log " + board.tree.Path("torv01.log") + ": not there yet"), std::string::npos) << all;
}

// Every finding of the call-back budget, its mark and all: the limits, the
// count file as the next call-back reads it, the files a count needs.
TEST(BoardCheck, TheCallBackBudget) {
  Board board;
  const std::string trk = board.tree.root() + "/max/torvik/";
  const std::string count = "call-back count file " + trk + "CALLBACK.DAT: ";
  const std::string heading = "; call-backs of one day, kept by torvik: date, call-backs, toll call-backs, number\r\n";
  // The wording when both limits are set, here 2 for a number and 1 for toll. With one limit set,
  // the sentence names just that one, as the rows with a single key spell out.
  const std::string both =
      "info  call-back budget: 2 call-backs a number and 1 toll call-back for the board a day, "
      "shared by every node whose TRK_DIR is this one";
  struct Case {
    std::string what;
    std::string config;
    std::function<void(Board&)> arrange;
    // The complete lines, mark included, and not parts of them as in the other tables. An empty
    // list means that no finding about call-backs may appear.
    std::vector<std::string> findings;
  };
  const std::vector<Case> cases = {
      {"off", "", [](Board&) {}, {}},
      {"off, with a count file left",
       "",
       [&](Board& b) { b.tree.Write("max/torvik/CALLBACK.DAT", heading); },
       {"info  " + count + "not used while DAILY_NUMBER_LIMIT and DAILY_TOLL_LIMIT are 0"}},
      {"on, no count file yet",
       "DAILY_NUMBER_LIMIT 2\r\nDAILY_TOLL_LIMIT 1\r\n",
       [](Board&) {},
       {both, "ok    " + count + "not there yet; the first call-back counted makes it"}},
      {"the counts of today and an earlier day",
       "DAILY_TOLL_LIMIT 3\r\n",
       [&](Board& b) {
         // The fields are date, call-backs, toll call-backs and number. The two lines of today add
         // up to 2 + 1 = 3 call-backs, 1 + 0 = 1 toll, to 2 numbers. The line of the 14th is
         // reported as one line of another day and adds nothing, and the heading is not counted at
         // all.
         b.tree.Write("max/torvik/CALLBACK.DAT", heading +
                                                     "2026-06-15 2 1 1-416-555-0199\r\n2026-06-15 1 0 "
                                                     "1-613-555-1234\r\n2026-06-14 1 1 1-905-555-0100\r\n");
       },
       {"info  call-back budget: 3 toll call-backs for the board a day, shared by every node whose TRK_DIR is this one",
        "ok    " + count +
            "today 3 call-backs (1 toll) to 2 numbers; 1 line of another day, dropped at the next "
            "call-back"}},
      {"a line edited by hand",
       "DAILY_NUMBER_LIMIT 1\r\n",
       [&](Board& b) { b.tree.Write("max/torvik/CALLBACK.DAT", heading + "2026-06-15 two 0 1-416-555-0199\r\n"); },
       {"info  call-back budget: 1 call-back a number a day, shared by every node whose TRK_DIR is this one",
        "WARN  " + count +
            "today 0 call-backs (0 toll) to 0 numbers; 1 line of no form the count file has (edited by "
            "hand?), not counted and dropped at the next call-back"}},
      {"the count file a directory",
       "DAILY_NUMBER_LIMIT 2\r\nDAILY_TOLL_LIMIT 1\r\n",
       [](Board& b) { b.tree.MakeDirectory("max/torvik/CALLBACK.DAT"); },
       {both, "FAIL  " + count + "a directory, not a regular file: every run ends when it screens the number"}},
      {"the lock file a directory",
       "DAILY_NUMBER_LIMIT 2\r\nDAILY_TOLL_LIMIT 1\r\n",
       [](Board& b) { b.tree.MakeDirectory("max/torvik/CALLBACK.LCK"); },
       {both, "FAIL  call-back lock file " + trk +
                  "CALLBACK.LCK: a directory, not a regular file: no call-back can be counted, so every run ends "
                  "before it dials"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    board.Build();
    // Replaces the plain configuration that Build has just written, so it has to follow Build.
    board.WriteConfig(c.config);
    c.arrange(board);
    const Checklist list = board.Check();
    std::vector<std::string> found;
    for (const Finding& finding : list.findings()) {
      // True only when the text starts with the word, as rfind may look no further than position
      // 0. Lines about the DAILY_ keys start with the key and so drop out here; they are looked at
      // after the loop.
      if (finding.text.rfind("call-back", 0) == 0) found.push_back(FormatFinding(finding));
    }
    EXPECT_EQ(found, c.findings) << AllLines(list);
  }
  // The keys themselves, as every key is listed.
  board.Build();
  // The value wraps at 65536: 70000 - 65536 = 4464, which is what the warning must show. The toll
  // limit, not given, has to appear as its default.
  board.WriteConfig("DAILY_NUMBER_LIMIT 70000\r\n");
  const std::string all = AllLines(board.Check());
  EXPECT_NE(all.find("WARN  DAILY_NUMBER_LIMIT 4464 (line 5): \"70000\" is read as 4464"), std::string::npos) << all;
  EXPECT_NE(all.find("ok    DAILY_TOLL_LIMIT 0 (default)"), std::string::npos) << all;
}

// Path -> mode, size, modification and change times, bytes of everything under root.
using TreeState = std::map<std::string, std::tuple<int, off_t, long long, long long, std::string>>;
// Two states are equal only if the same paths exist with the same values, so a file that was
// added, removed or rewritten shows up when the maps are compared. Access times are left out,
// because reading a file may change them, and both the check and this function read.
TreeState StateOf(const std::string& root) {
  TreeState state;
  auto note = [&](const std::filesystem::path& path) {
    // lstat describes a link itself and not what it points to, and it opens nothing, so a FIFO in
    // the tree cannot hold it up.
    struct stat info {};
    ::lstat(path.c_str(), &info);
    // Seconds and nanoseconds in one number, so that two changes within the same second can still
    // be told apart: 2 s and 5 ns give 2000000005.
    auto nanoseconds = [](const timespec& t) { return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec; };
    // The change time is kept beside the modification time because a program can set the latter
    // back, while doing so moves the former. Contents are read from regular files only; reading
    // the FIFO would wait for a writer.
    state[path.string()] = {static_cast<int>(info.st_mode), info.st_size, nanoseconds(info.st_mtim),
                            nanoseconds(info.st_ctim), S_ISREG(info.st_mode) ? TempTree::ReadFile(path.string()) : ""};
  };
  // The iterator below yields what is under the root but not the root itself. Its times matter
  // too: a file created there and deleted again leaves no entry, yet changes the directory's
  // modification time.
  note(root);
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) note(entry.path());
  return state;
}

TEST(BoardCheck, LeavesTheTreeAsItWas) {
  Board board;
  // The two files a run would create, missing, so that a careless probe shows.
  std::filesystem::remove(board.tree.Path("max/torvik/UNWANTED.CFG"));
  std::filesystem::remove(board.tree.Path("torv01.log"));
  // A screen that would block a reader. The configuration below makes it the DENY screen, so the
  // check has to deal with it without opening it and waiting.
  board.tree.MakeFifo("max/torvik/DENY.SCR.fifo");
  board.WriteConfig("DENY DENY.SCR.fifo\r\n");
  // Taken after the last change made by the test, as its own writes would otherwise count as
  // changes made by the check.
  const TreeState before = StateOf(board.tree.root());
  board.Check(kWithLine);
  EXPECT_EQ(StateOf(board.tree.root()), before);

  // And with the log and the list there, opened for appending.
  board.Build();
  const TreeState again = StateOf(board.tree.root());
  // The findings are ignored on purpose; only the traces left on disk are of interest.
  board.Check(kWithLine);
  EXPECT_EQ(StateOf(board.tree.root()), again);

  // A call-back budget: its count file is read, and no lock file made.
  board.Build();
  // A limit above 0 is needed for the count file to be in use. A lock file made while reading it
  // would appear as a new path in the second state.
  board.WriteConfig("DAILY_NUMBER_LIMIT 2\r\n");
  board.tree.Write("max/torvik/CALLBACK.DAT", "2026-06-15 1 0 1-613-555-1234\r\n");
  const TreeState counted = StateOf(board.tree.root());
  board.Check(kWithLine);
  EXPECT_EQ(StateOf(board.tree.root()), counted);
}

TEST(BoardCheck, NothingFromTheFilesReachesTheTerminalRaw) {
  Board board;
  // Escape sequences in three places that reach a finding by different routes: the value of a
  // known key, the file name of a screen, and a key that is not known.
  board.WriteConfig("DIAL_PREFIX AT\x1b[2JDT\r\nINTRO \x1b]0;owned\x07.SCR\r\nFO\x1bO 1\r\n");
  board.tree.Write("max/lastus01.bbs", RecordText(CallerRecord(Caller{.name = "Eve\x1b[31m\x9b"})));
  const Checklist list = board.Check();
  const std::string all = AllLines(list);
  for (const Finding& finding : list.findings()) {
    for (char c : finding.text) {
      // Plain char may be signed. Without the cast a byte such as 0xC2 would be negative, count as
      // below 0x20 and fail, although bytes from 0x80 up are proper parts of UTF-8 text.
      const auto byte = static_cast<unsigned char>(c);
      EXPECT_FALSE(byte < 0x20 || byte == 0x7F) << finding.text;
    }
  }
  // In a value the ESC becomes a question mark, while in the unknown key below it is spelt out as
  // \x1B.
  EXPECT_NE(all.find("DIAL_PREFIX \"AT?[2JDT\" (line 5)"), std::string::npos) << all;
  EXPECT_NE(all.find("Invalid token in " + board.ConfigName() + " - FO\\x1BO"), std::string::npos) << all;
  // The record's name is in the code page: 0x9B is a cent sign there, never
  // the terminal's CSI; its ESC is masked.
  EXPECT_NE(all.find("a whole record (\"Eve?[31m\xC2\xA2\", Priv 10)"), std::string::npos) << all;
}

// A drop file that is hard-linked (a rename would split the links) and may
// not be written can be handed back neither way, even in a directory open to
// all. The check runs as a door user that file permissions bind: as nobody
// in a child when we are root (CI), else as ourselves.
TEST(BoardCheck, ADropFileThatCanBeWrittenBackNeitherWayFails) {
  Board board;
  // A different user must be able to pass through the root, or the check would fail on reaching
  // the files and not on the drop file's own mode.
  ASSERT_EQ(::chmod(board.tree.root().c_str(), 0755), 0);
  // Open to all, so the directory cannot be what stands in the way; the reason left is the file.
  ASSERT_EQ(::chmod(board.tree.Path("max").c_str(), 0777), 0);
  const std::string drop = board.tree.Path("max/lastus01.bbs");
  // The second name lies outside max and brings the link count to 2. Replacing the file by a
  // rename would leave this name on the old contents.
  std::filesystem::create_hard_link(drop, board.tree.Path("node1.bbs"));
  // The mode belongs to the file and not to a name, so both links become read-only.
  ASSERT_EQ(::chmod(drop.c_str(), 0444), 0);
  // What a run appends to stays open to the door user.
  for (const char* appended : {"torv01.log", "max/torvik/UNWANTED.CFG"}) {
    // The test wants exactly one failure. A log or unwanted list that the door user could not
    // append to would add another.
    ASSERT_EQ(::chmod(board.tree.Path(appended).c_str(), 0666), 0);
  }
  const std::string expected = "cannot be written back: the file is not writable";
  // Gives its answer as a bool rather than through test assertions, because it may run in a child
  // process, and a failure recorded there would not reach this one.
  auto failsAsExpected = [&] {
    const std::vector<std::string> fails = TextsMarked(board.Check(), Mark::kFail);
    return fails.size() == 1 && fails[0].find(expected) != std::string::npos;
  };
  // The message is built only on failure, and by a second check in this process. Run as root, that
  // listing may therefore differ from what the door user saw.
  EXPECT_TRUE(testing::AsDoorUser(failsAsExpected)) << AllLines(board.Check());
}

TEST(AppendJudgement, EveryCase) {
  struct Case {
    // In order: the kind of file, whether it opened for appending, the errno if not, the kind of
    // its directory, and whether that directory takes new files.
    AppendProbe probe;
    AppendVerdict verdict;
  };
  // The judgement works on plain values, so no tree is needed. An existing file that opens is fine
  // even in a closed directory, as the first row shows; the directory counts only when the file is
  // missing. A regular file in the directory's place gives the same verdict as no directory.
  const Case cases[] = {
      {{FileKind::kRegular, true, 0, FileKind::kDirectory, false}, AppendVerdict::kAppends},
      {{FileKind::kRegular, false, EACCES, FileKind::kDirectory, true}, AppendVerdict::kCannotAppend},
      {{FileKind::kMissing, false, 0, FileKind::kDirectory, true}, AppendVerdict::kCreatable},
      {{FileKind::kMissing, false, 0, FileKind::kDirectory, false}, AppendVerdict::kDirectoryClosed},
      {{FileKind::kMissing, false, 0, FileKind::kMissing, false}, AppendVerdict::kNoDirectory},
      {{FileKind::kMissing, false, 0, FileKind::kRegular, false}, AppendVerdict::kNoDirectory},
      {{FileKind::kDirectory, false, 0, FileKind::kDirectory, true}, AppendVerdict::kNotRegular},
      {{FileKind::kOther, false, 0, FileKind::kDirectory, true}, AppendVerdict::kNotRegular},
      {{FileKind::kUnreachable, false, 0, FileKind::kUnreachable, false}, AppendVerdict::kCannotAppend},
  };
  // The number in the message is the expected verdict, which tells the rows apart when one fails.
  for (const Case& c : cases) EXPECT_EQ(JudgeAppend(c.probe), c.verdict) << static_cast<int>(c.verdict);
  // The probe carries no path, so the directory in the text has to come from the file name given:
  // /srv/max/TORVIK.LOG without its last part.
  EXPECT_EQ(AppendVerdictText({FileKind::kMissing, false, 0, FileKind::kDirectory, false}, "/srv/max/TORVIK.LOG"),
            "missing, and cannot be created: its directory /srv/max may not take new files");
}

}  // namespace
}  // namespace torvik
