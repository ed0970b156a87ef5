// The verifier's start, its first refusals and its end, run in-process.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <regex>
#include <string>

#include "board_fixture.h"
#include "fakes/file_size_limit.h"
#include "programs/torvik/run_end.h"

namespace torvik {
namespace {

using testing::BoardFixture;
using testing::Caller;
using testing::CallerRecord;
using testing::kLogStamp;
using testing::RecordText;

// Fixture for whole runs made in-process. RunWith builds a new Verification for each call, so one
// test can run the door twice on the same board. The Expect helpers then look at what a run leaves
// on disk.
class VerificationStart : public BoardFixture {
 protected:
  // Runs as the program does, pressing Enter at the "return to system" prompt.
  int RunWith(std::vector<std::string> args, bool pressEnter = true) {
    // Keys are queued before the run because the call returns only once the run has ended. Pass
    // false when the Enter comes over the line or the run ends without one; otherwise the keyboard
    // would answer for the caller.
    if (pressEnter) screen.PushKeys("x\r");  // the stray key is ignored
    Verification verification(services, Args(std::move(args)));
    return RunVerification(verification);
  }
  void ExpectNoLog() { EXPECT_FALSE(tree.Exists("torvik.log")); }
  // Compares against dropRecord, the record the test last put on the board, so call it only when
  // that record is the one this run used.
  void ExpectDropFileUntouched() { EXPECT_EQ(tree.Read("max/lastuser.bbs"), RecordText(dropRecord)); }
};

// With no port switch the run is a console start. It must still go through the full cycle of
// opening the log, refusing, waiting for Enter and writing the record back.
TEST_F(VerificationStart, LocalStartIsRefusedAndTheRecordHandedBack) {
  EXPECT_EQ(RunWith({}), kExitRefused);
  std::string shown = Screen();
  EXPECT_NE(shown.find("TORVIK v1.0\xE1, Maximus-CBCS v3.00 Call Back Verifier\n"
                       "Copyright 2026 The TORVIK Project\n"
                       "\n"
                       "Verification denied from a local console.\n"
                       "\n"
                       "Press ENTER to return to system ...\n"),
            std::string::npos)
      << shown;
  // Anchored at both ends, so the log must hold just these three stamped lines and one empty line;
  // an extra event fails the match as surely as a missing one.
  const std::regex log("^" + kLogStamp + "Open TORVIK v1\\.0\xE1, Pat Caller \\(Priv 10\\)\r\n" + kLogStamp +
                       "Denied verification: Local console\\.\r\n" + kLogStamp +
                       "Close TORVIK v1\\.0\xE1, Pat Caller \\(Priv 10\\)\r\n\r\n$");
  EXPECT_TRUE(std::regex_match(LogText(), log)) << LogText();
  ExpectDropFileUntouched();  // written back, byte for byte the same
  // Both queued keys were taken: the prompt read the stray x and went on waiting until the Enter.
  EXPECT_EQ(screen.KeysQueued(), 0u);
}

// The first run qualifies for both refusals, being at the console and already verified. Finding no
// mention of the local console shows that the privilege check comes first.
TEST_F(VerificationStart, AlreadyVerifiedIsRefusedFirstAtTheConsoleAndOnTheLine) {
  WriteDropFile(Caller{.priv = 30});
  EXPECT_EQ(RunWith({}), kExitRefused);
  EXPECT_NE(Screen().find("You already have verified access."), std::string::npos);
  EXPECT_EQ(Screen().find("local console"), std::string::npos);
  EXPECT_NE(LogText().find("TRK  Denied verification: Already verified.\r\n"), std::string::npos);

  // The Enter for the second run waits on the line instead of the keyboard. Driver ports count
  // from 0, so -P1 is port 0 here.
  driver.Receive(0, "\r");
  EXPECT_EQ(RunWith({"-P1", "-B38400"}, false), kExitRefused);
  EXPECT_NE(
      driver.SentText(0).find("You already have verified access.\r\n\r\nPress ENTER to return to system ... \r\n"),
      std::string::npos)
      << driver.SentText(0);
}

TEST_F(VerificationStart, PrivBelowThePassLevelGoesOnOverTheLine) {
  // Sets the pass level just above the caller's: 10 is below 11, so the caller does not count as
  // verified and the run goes on to the number prompt.
  WriteConfig("PASS_PRIV 11\r\n");
  WriteDropFile(Caller{.priv = 10});
  // The test queues no telephone number, so the hang-up is what ends the wait. 40 ticks are about
  // 2.2 seconds at 18.2 ticks a second.
  driver.DropCarrierAt(0, clock.Now() + 40);  // the caller hangs up at the number prompt
  EXPECT_EQ(RunWith({"-P1", "-B38400"}, false), kExitRefused);
  // rfind with position 0 can match only at the start of the text, so this is a prefix test:
  // opening the port must be the first event on it.
  EXPECT_EQ(driver.EventsText(0).rfind("open @", 0), 0u) << driver.EventsText(0);
  EXPECT_EQ(driver.Rate(0), 38400u);
  EXPECT_EQ(driver.SentText(0).rfind("TORVIK v1.0\xE1, Maximus-CBCS v3.00 Call Back Verifier\r\n"
                                     "Copyright 2026 The TORVIK Project\r\n"
                                     "\r\n",
                                     0),
            0u)
      << driver.SentText(0);
  EXPECT_NE(driver.SentText(0).find("Enter your telephone number: "), std::string::npos);
  EXPECT_FALSE(driver.IsOpen(0));  // released by Done
  // Carrier loss and a denial give the same exit code, so the log has to tell them apart: there is
  // no Denied line between Open and Close.
  const std::regex log("^" + kLogStamp + "Open [^\r]*\r\n" + kLogStamp + "Carrier lost\\.\r\n" + kLogStamp +
                       "Close [^\r]*\r\n\r\n$");
  EXPECT_TRUE(std::regex_match(LogText(), log)) << LogText();
  ExpectDropFileUntouched();
}

TEST_F(VerificationStart, LineRateAndPortAsGiven) {
  WriteConfig("PASS_PRIV 11\r\n");
  // -P2 is the driver's port 1. The drop is set on the port the run will use, or the run would not
  // see it.
  driver.DropCarrierAt(1, clock.Now() + 40);
  EXPECT_EQ(RunWith({"-P2", "-B2400"}, false), kExitRefused);
  EXPECT_EQ(driver.Rate(1), 2400u);  // the rate given, not the low byte's 600
  // The second run uses port 0, and its events start from an empty list so that the search for a
  // rate change covers that run alone.
  driver.ClearEvents(0);
  driver.DropCarrierAt(0, clock.Now() + 40);
  EXPECT_EQ(RunWith({"-P1", "-B115200", "-S1"}, false), kExitRefused);
  EXPECT_EQ(driver.EventsText(0).find("rate"), std::string::npos);  // -S keeps the line as it is
}

TEST_F(VerificationStart, InvalidParameterComesBeforeAnyFile) {
  // With the configuration gone, a run that read it first would complain about the missing file.
  // Getting the parameter message instead proves the order.
  std::filesystem::remove(tree.Path("torvik.cfg"));
  screen.PushKeys("");
  Verification verification(services, {"-P1", "-xyz"});
  EXPECT_EQ(RunVerification(verification), kExitRefused);
  // Screen() gives 25 rows, each ending in a newline: one row of message and 24 blank ones. The
  // exact comparison also shows that no title and no status line were drawn.
  EXPECT_EQ(Screen(), "Invalid parameter - -xyz\n" + std::string(24, '\n'));
  ExpectNoLog();
  ExpectDropFileUntouched();
}

TEST_F(VerificationStart, AValueApartFromItsSwitchIsShownWrittenTogether) {
  std::filesystem::remove(tree.Path("torvik.cfg"));
  // The lone 1 is the word reported, not the -P before it, and the second line explains how the
  // two belong together. Those two rows and 23 blank ones make up the 25.
  Verification verification(services, {"-P", "1", "-B38400"});
  EXPECT_EQ(RunVerification(verification), kExitRefused);
  EXPECT_EQ(Screen(),
            "Invalid parameter - 1\n"
            "A switch takes its value in the same word: -P1, not -P 1.\n" +
                std::string(23, '\n'));
  ExpectNoLog();
  ExpectDropFileUntouched();
}

TEST_F(VerificationStart, FailuresInConstructionLeaveNoTrace) {
  // One way for a start to fail. The loop below calls arrange just before it constructs the
  // Verification, then expects message from row 1 of the console and advice, if there is one, on
  // the row after it.
  struct StartCase {
    std::string name;
    std::function<void()> arrange;
    std::vector<std::string> args;
    std::string message;
    // Left empty, it means that no second line may appear: the row after the message must then be
    // blank.
    std::string advice = "";  // our own line under the message
  };
  const std::string cfg = "-C" + tree.Path("other.cfg");
  // The message shows the whole -C path in capitals, directory included, while the advice line
  // keeps the directory as it is on disk. Hence the two spellings in the cases below.
  const std::string upperCfg = UpperStr(PString(tree.Path("other.cfg"))).str();
  // The file on disk is lastuser.bbs in small letters; messages give its name in capitals after
  // the directory as configured.
  const std::string dropPath = tree.Path("max/") + "LASTUSER.BBS";
  // The drop file must be exactly one record of 460 bytes. The cases try 459 bytes, one short,
  // then none at all, then three records (one real and two of filler). The hard link makes the
  // user file and the drop file one and the same, which a comparison of names would miss.
  const StartCase cases[] = {
      {"missing config",
       [] {},
       {cfg},
       "Unable to open " + upperCfg,
       "Looked for " + tree.Path("OTHER.CFG") +
           ": missing. Give the configuration file with -C (-C/srv/max/torvik/torvik.cfg); see torvik(1)."},

      {"bad token",
       [&] { tree.Write("other.cfg", "LOCAL_AREA 613\nFOO 1\n"); },
       {cfg},
       "Invalid token in " + upperCfg + " - FOO"},
      {"no area",
       [&] { tree.Write("other.cfg", "; nothing\n"); },
       {cfg},
       "Invalid or missing LOCAL_AREA token in " + upperCfg + "."},
      {"short drop file",
       [&] { tree.Write("max/lastuser.bbs", std::string(459, 'x')); },
       {},
       "Unable to read a whole user record from " + dropPath},
      {"empty drop file",
       [&] { tree.Write("max/lastuser.bbs", ""); },
       {},
       "Unable to read a whole user record from " + dropPath},
      // A slip that names USER.BBS: the board's users are never written over.
      {"drop file of three records",
       [&] { tree.Write("max/lastuser.bbs", RecordText(CallerRecord({})) + std::string(2 * UserRecord::kSize, 'u')); },
       {},
       "Unable to use " + dropPath + " as the drop file: it holds more than one 460-byte user record"},
      {"drop file is the user file under another name",
       [&] { std::filesystem::create_hard_link(tree.Path("max/lastuser.bbs"), tree.Path("max/user.bbs")); },
       {},
       "Unable to use " + dropPath + " as the drop file: it is the user file " + tree.Path("max/") + "USER.BBS"},
      {"drop file is a directory",
       [&] {
         // The fixture's regular file has to go first, since a directory cannot be made under a
         // name already in use. The FIFO case below does the same.
         std::filesystem::remove(tree.Path("max/lastuser.bbs"));
         tree.MakeDirectory("max/lastuser.bbs");
       },
       {},
       "Unable to open " + dropPath},
      // A FIFO or a device under a configured name ends the start at once
      // with that file's own line, as a missing file does.
      {"config is a FIFO",
       [&] { tree.MakeFifo("other.cfg"); },
       {cfg},
       "Unable to open " + upperCfg,
       "Looked for " + tree.Path("other.cfg") +
           ": a FIFO, not a regular file. Give the configuration file with -C (-C/srv/max/torvik/torvik.cfg); "
           "see torvik(1)."},
      {"config is a directory",
       [&] { tree.MakeDirectory("other.cfg"); },
       {cfg},
       "Unable to open " + upperCfg,
       "Looked for " + tree.Path("other.cfg") +
           ": a directory, not a regular file. Give the configuration file with -C (-C/srv/max/torvik/torvik.cfg); "
           "see torvik(1)."},
      {"drop file is a FIFO",
       [&] {
         std::filesystem::remove(tree.Path("max/lastuser.bbs"));
         tree.MakeFifo("max/lastuser.bbs");
       },
       {},
       "Unable to open " + dropPath},
      {"log is a FIFO",
       [&] {
         WriteConfig("LOGFILE " + tree.Path("special.log") + "\n");
         tree.MakeFifo("special.log");
       },
       {},
       "Unable to open or create " + tree.Path("special.log")},
      {"log is a directory",
       [&] {
         WriteConfig("LOGFILE " + tree.Path("special.log") + "\n");
         tree.MakeDirectory("special.log");
       },
       {},
       "Unable to open or create " + tree.Path("special.log")},
      {"log is a device",
       [&] {
         WriteConfig("LOGFILE " + tree.Path("special.log") + "\n");
         // Opening /dev/null for writing would normally succeed, so the refusal has to come from
         // looking at the kind of file, not from a failed open.
         std::filesystem::create_symlink("/dev/null", tree.Path("special.log"));
       },
       {},
       "Unable to open or create " + tree.Path("special.log")},
      // A name from the configuration is drawn: its BS cannot walk back over the message.
      {"a control byte in a configured name",
       [&] { WriteConfig("MAX_DIR " + tree.Path("m\bax/") + "\n"); },
       {},
       "Unable to open " + tree.Path("m\bax/") + "LASTUSER.BBS"},
      {"no driver", [&] { driver.SetAnswers(false); }, {"-P1", "-B9600"}, "Fossil driver not responding!"},
      {"no driver, and why",
       [&] {
         // The driver does not answer in either of these two cases. Only this one also gives a
         // reason, which must appear as a line of its own under the fixed message.
         driver.SetAnswers(false);
         driver.SetActivationError("TORVIK_COM1=/dev/ttyUSB7: No such file or directory");
       },
       {"-P1", "-B9600"},
       "Fossil driver not responding!",
       "TORVIK_COM1=/dev/ttyUSB7: No such file or directory"},
      {"log cannot be created",
       [&] { WriteConfig("LOGFILE " + tree.Path("nodir/torvik.log") + "\n"); },
       {},
       "Unable to open or create " + tree.Path("nodir/torvik.log")},
  };
  for (const StartCase& c : cases) {
    SCOPED_TRACE(c.name);
    c.arrange();
    // Taken after arrange, because several cases damage the drop file on purpose. Anything but a
    // regular file is recorded by a marker instead of being read: a directory has no contents to
    // read, and reading a FIFO without a writer would block.
    std::string arranged = std::filesystem::is_regular_file(tree.Path("max/lastuser.bbs"))
                               ? tree.Read("max/lastuser.bbs")
                               : std::string("<dir>");
    // A new screen for each case lets the message be looked for from row 1.
    ScreenModel fresh;
    DoorServices freshServices{fresh, clock, waiter};
    std::vector<std::string> args = c.args;
    // Cases that give their own -C keep it; the others get the fixture's configuration put in
    // front. Only the first argument is examined, so a case with its own -C must list it first.
    if (args.empty() || args[0].rfind("-C", 0) != 0) args.insert(args.begin(), ConfigSwitch());
    Verification verification(freshServices, args);
    // The constructor stands outside the check, so it must not throw: a failure met there comes
    // out of Init as RunEnded. Done is still called afterwards, and the checks below require that
    // it neither creates torvik.log nor alters the drop file.
    EXPECT_THROW(verification.Init(), RunEnded);
    verification.Done();
    // Each line takes as many rows as its length needs; nothing follows them.
    auto rowsOf = [](const std::string& line) { return std::max<int>(1, (static_cast<int>(line.size()) + 79) / 80); };
    auto textOfRows = [&](int first, int count) {
      std::string text;
      for (int row = first; row < first + count; ++row) text += fresh.RowText(row);
      return text;
    };
    // Rows are 80 columns wide and long messages wrap. A message of 80 characters takes one row
    // and one of 81 takes (81 + 79) / 80 = 2, so its advice would start on row 3. The joined rows
    // are cut to the text's length to drop the trailing blanks.
    int row = 1;
    EXPECT_EQ(textOfRows(row, rowsOf(c.message)).substr(0, c.message.size()), c.message);
    row += rowsOf(c.message);
    if (!c.advice.empty()) {
      EXPECT_EQ(textOfRows(row, rowsOf(c.advice)).substr(0, c.advice.size()), c.advice);
      row += rowsOf(c.advice);
    }
    EXPECT_EQ(fresh.RowText(row), std::string(80, ' '));
    EXPECT_FALSE(tree.Exists("torvik.log"));
    std::string after = std::filesystem::is_regular_file(tree.Path("max/lastuser.bbs")) ? tree.Read("max/lastuser.bbs")
                                                                                        : std::string("<dir>");
    EXPECT_EQ(after, arranged);
    EXPECT_FALSE(driver.IsOpen(0));
    // Put the board back for the next case.
    driver.SetAnswers(true);
    // Without this the reason set by one case would show up as an extra line in a later one.
    driver.SetActivationError("");
    // A directory, a FIFO or a symbolic link may stand under these names. remove_all takes any of
    // them, removes a link and not its target, and does not mind a name that is absent. It must
    // come before WriteDropFile, which needs the name free for a regular file.
    std::filesystem::remove_all(tree.Path("max/lastuser.bbs"));
    std::filesystem::remove_all(tree.Path("max/user.bbs"));
    std::filesystem::remove_all(tree.Path("other.cfg"));
    std::filesystem::remove_all(tree.Path("special.log"));
    WriteConfig("");
    WriteDropFile(Caller{});
  }
}

TEST_F(VerificationStart, NodeDigitsNameTheFiles) {
  WriteDropFile(Caller{.name = "Node One"}, "LASTUS01.BBS");
  // The two node digits take the place of the name's last two characters, and the usual extension
  // is added: with -N1, lastuser becomes LASTUS01.BBS and trklog becomes trkl01.LOG.
  WriteConfig("DROPFILE lastuser\r\nLOGFILE " + tree.Path("trklog") + "\r\n");
  EXPECT_EQ(RunWith({"-N1"}), kExitRefused);
  EXPECT_TRUE(tree.Exists("trkl01.LOG"));
  EXPECT_NE(tree.Read("trkl01.LOG").find("Open TORVIK v1.0\xE1, Node One (Priv 10)"), std::string::npos);

  WriteConfig("");
  // Node 0 puts no digits into the names: the run reads the ordinary drop file, with the fixture's
  // default caller, and writes the ordinary log.
  EXPECT_EQ(RunWith({"-N0"}), kExitRefused);
  EXPECT_NE(LogText().find("Pat Caller"), std::string::npos);
}

TEST_F(VerificationStart, DirectoriesInDosFormFindTheBoardFiles) {
  // Turns the temporary root into a DOS path. Only the separators change; the capitals in MAX
  // below test that the existing max directory is found whatever its case.
  std::string dosRoot = tree.root();
  for (char& c : dosRoot) c = c == '/' ? '\\' : c;
  // Written directly, so it has to supply LOCAL_AREA itself; a configuration without it ends the
  // start.
  tree.Write("torvik.cfg",
             "LOCAL_AREA 613\r\nMAX_DIR " + dosRoot + "\\MAX\\\r\nLOGFILE " + dosRoot + "\\TORVIK.LOG\r\n");
  WriteDropFile(Caller{.name = "Dos Form"});
  EXPECT_EQ(RunWith({}), kExitRefused);
  EXPECT_NE(tree.Read("TORVIK.LOG").find("Open TORVIK v1.0\xE1, Dos Form (Priv 10)"), std::string::npos);
  EXPECT_EQ(tree.Read("max/lastuser.bbs"), RecordText(dropRecord));
}

TEST_F(VerificationStart, DropFileThatCannotBeWrittenBackEndsWithItsMessage) {
  // Put under the name while the run goes on: a directory, or a FIFO that
  // no one reads (the write-back must not wait for a reader).
  const std::function<void()> replacements[] = {[&] { tree.MakeDirectory("max/lastuser.bbs"); },
                                                [&] { tree.MakeFifo("max/lastuser.bbs"); }};
  for (const auto& replace : replacements) {
    ScreenModel fresh;
    DoorServices freshServices{fresh, clock, waiter};
    fresh.PushKeys("\r");
    Verification verification(freshServices, Args({}));
    // Init has already read the record when the file is swapped below, so it is the write-back in
    // Done that meets the directory or the FIFO.
    verification.Init();
    std::filesystem::remove(tree.Path("max/lastuser.bbs"));
    replace();
    EXPECT_THROW(verification.Run(), RunEnded);
    verification.Done();
    EXPECT_FALSE(verification.DropFileWritten());
    // The refusal takes six lines, with the Enter prompt as the sixth, so the failure message is
    // looked for from there on.
    std::string shown = fresh.RowText(6) + fresh.RowText(7);
    EXPECT_NE(shown.find("Unable to open " + tree.Path("max/") + "LASTUSER.BBS"), std::string::npos) << shown;
    std::filesystem::remove_all(tree.Path("max/lastuser.bbs"));
    WriteDropFile(Caller{});
  }
}

// A disk too full for the record at the end: the board's record stays as
// it was, and the console says the write-back failed (not that the file
// could not be opened).
TEST_F(VerificationStart, ADropFileWriteThatFailsLeavesTheRecordAndSaysSo) {
  Verification verification(services, Args({}));
  verification.Init();
  // Makes the record in memory differ from the one on disk; otherwise a write that did go through
  // would leave the same bytes and the comparison below would prove nothing.
  verification.User.SetPriv(30);
  {
    // 100 bytes cannot hold the 460 of a record. The inner block lifts the limit again before the
    // file is read.
    testing::FileSizeLimit limit(100);
    verification.Done();
  }
  EXPECT_FALSE(verification.DropFileWritten());
  EXPECT_EQ(tree.Read("max/lastuser.bbs"), RecordText(dropRecord));
  EXPECT_NE(Screen().find("Unable to write back " + tree.Path("max/") + "LASTUSER.BBS"), std::string::npos) << Screen();
}

TEST_F(VerificationStart, DoneRunsOnceAndWritesTheRecordAsItStands) {
  screen.PushKeys("\r");
  {
    Verification verification(services, Args({}));
    verification.Init();
    verification.User.SetVerifiedPhone("1-613-555-1234");
    verification.Done();
    // The second call must add nothing: a repeated close would show as another Close line in the
    // log. The block also ends the object's life before the files are read, so its destruction is
    // covered too.
    verification.Done();
    EXPECT_EQ(verification.Log.IsOpen(), false);
  }
  // Starts from the record as it was handed over and makes the same single change, so comparing
  // all the bytes shows that no other field moved.
  UserRecord expected = dropRecord;
  expected.SetVerifiedPhone("1-613-555-1234");
  EXPECT_EQ(tree.Read("max/lastuser.bbs"), RecordText(expected));
  // One Close line, one empty line.
  const std::regex log("^" + kLogStamp + "Open [^\r]*\r\n" + kLogStamp + "Close [^\r]*\r\n\r\n$");
  EXPECT_TRUE(std::regex_match(LogText(), log)) << LogText();
}

TEST_F(VerificationStart, EmptyNameGivesTwoBlanksInTheOpenLine) {
  WriteDropFile(Caller{.name = ""});
  EXPECT_EQ(RunWith({}), kExitRefused);
  // The blank after the comma and the one before the parenthesis meet when there is no name
  // between them; an empty name is logged as it is and does not stop the run.
  EXPECT_NE(LogText().find("Open TORVIK v1.0\xE1,  (Priv 10)\r\n"), std::string::npos);
}

}  // namespace
}  // namespace torvik
