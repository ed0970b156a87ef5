// The list operations and prompts of the Verification: what they log, show and end on.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <utility>

#include "board_fixture.h"
#include "fakes/file_size_limit.h"
#include "programs/torvik/run_end.h"

namespace torvik {
namespace {

using testing::BoardFixture;
using testing::Caller;
using testing::CallerRecord;
using testing::RecordText;

// A remote start (so the caller's side can be told from the console's),
// constructed and initialised for each test.
class VerificationLists : public BoardFixture {
 protected:
  void SetUp() override {
    tree.Write("max/torvik/trnslate.cfg", "-555- -556-\r\n");
    tree.Write("max/torvik/toll.cfg", "1-900\r\n");
  }
  Verification& Start() {
    verification_.emplace(services, Args({"-P1", "-B9600"}));
    verification_->Init();
    return *verification_;
  }
  // The log's lines between Open and Close, without their stamps.
  std::string Events() {
    verification_->Done();
    return LogEvents();
  }
  std::optional<Verification> verification_;
};

TEST_F(VerificationLists, TranslateLogsTheNumberChangedOrNot) {
  Verification& v = Start();
  PString number("1-416-555-0199");
  v.TranslateNumber(number);
  EXPECT_EQ(number, "1-416-556-0199");
  PString other("1-613-777-0000");
  v.TranslateNumber(other);
  EXPECT_EQ(other, "1-613-777-0000");
  EXPECT_EQ(Events(), "Number translated: 1-416-556-0199\nNumber translated: 1-613-777-0000\n");
}

TEST_F(VerificationLists, MissingTranslateFileEndsTheRunOnBothSides) {
  std::filesystem::remove(tree.Path("max/torvik/trnslate.cfg"));
  Verification& v = Start();
  PString number("1-416-555-0199");
  EXPECT_THROW(v.TranslateNumber(number), RunEnded);
  EXPECT_EQ(driver.SentText(0), "Unable to open translate file.\r\n");
  EXPECT_NE(Screen().find("Unable to open translate file.\n"), std::string::npos);
  EXPECT_EQ(Events(), "Unable to open translate file.\n");
}

TEST_F(VerificationLists, UnwantedAndToll) {
  tree.Write("max/torvik/unwanted.cfg", "   1-900-555   ; premium\r\n");
  Verification& v = Start();
  EXPECT_TRUE(v.IsUnwanted("1-900-555-0199"));
  EXPECT_FALSE(v.IsUnwanted("1-900-55"));
  EXPECT_TRUE(v.IsTollCall("1-900-666-0199"));
  EXPECT_FALSE(v.IsTollCall("1-416-555-0199"));
  EXPECT_EQ(Events(), "Number found in unwanted list.\nNumber listed as a toll call.\n");
}

TEST_F(VerificationLists, NoUnwantedListPassesEveryNumberAndTheFirstAddCreatesIt) {
  WriteDropFile(Caller{.name = "Pat Caller"});
  Verification& v = Start();
  EXPECT_FALSE(v.IsUnwanted("1-416-555-0199"));
  v.AddToUnwanted("1-416-555-0199");
  const std::regex line("1-416-555-0199   ; [01][0-9]/[0-3][0-9] [0-2][0-9]:[0-5][0-9]:[0-5][0-9]Pat Caller {20}\r\n");
  std::string list = tree.Read("max/torvik/UNWANTED.CFG");
  EXPECT_TRUE(std::regex_match(list, line)) << list;
  EXPECT_TRUE(v.IsUnwanted("1-416-555-0199"));
  EXPECT_EQ(driver.SentText(0), "");  // nothing of this reaches the caller
  EXPECT_EQ(Events(), "Adding user to unwanted file.\nNumber found in unwanted list.\n");
}

TEST_F(VerificationLists, UnwantedListThatCannotBeWrittenEndsTheRun) {
  tree.MakeDirectory("max/torvik/UNWANTED.CFG");  // a directory where the list should be
  Verification& v = Start();
  EXPECT_THROW(v.AddToUnwanted("1-416-555-0199"), RunEnded);
  EXPECT_EQ(driver.SentText(0), "Unable to open or create unwanted file.\r\n");
  EXPECT_EQ(Events(), "Adding user to unwanted file.\nUnable to open or create unwanted file.\n");
}

// A full disk takes part of the line: none of it stays, and the failure is
// a failed write, not a list that could not be opened; the run ends as for
// an unwritable list.
TEST_F(VerificationLists, AnUnwantedLineThatDoesNotFitLeavesNoPartOfItself) {
  const std::string before = std::string(600, ';') + "\r\n";
  tree.Write("max/torvik/unwanted.cfg", before);
  Verification& v = Start();
  {
    testing::FileSizeLimit limit(before.size() + 2);  // room for "1-" of the line, and for the log
    EXPECT_THROW(v.AddToUnwanted("1-416-555-0199"), RunEnded);
  }
  EXPECT_EQ(tree.Read("max/torvik/unwanted.cfg"), before);
  EXPECT_EQ(driver.SentText(0), "Unable to write to unwanted file.\r\n");
  EXPECT_EQ(Events(), "Adding user to unwanted file.\nUnable to write to unwanted file.\n");
}

// No descriptor left (ulimit -n): said as it is, not as a list that is
// missing, and no unwanted number passes for want of one.
TEST_F(VerificationLists, OutOfFileDescriptorsIsSaidAsItIs) {
  struct Case {
    std::string name;
    std::function<void(Verification&)> call;
    std::string list;
  };
  const PString number("1-416-555-0199");
  const std::string trk = tree.Path("max/torvik/");
  const Case cases[] = {
      {"translation",
       [&](Verification& v) {
         PString n = number;
         v.TranslateNumber(n);
       },
       trk + "TRNSLATE.CFG"},
      {"unwanted", [&](Verification& v) { v.IsUnwanted(number); }, trk + "UNWANTED.CFG"},
      {"toll", [&](Verification& v) { v.IsTollCall(number); }, trk + "TOLL.CFG"},
      {"append", [&](Verification& v) { v.AddToUnwanted(number); }, trk + "UNWANTED.CFG"},
  };
  // UBSan checks a virtual call through a descriptor (a pipe) the first time
  // it meets the call's types: met here, while there are descriptors left.
  ScreenModel met;
  static_cast<Console&>(met).PutGlyphLine("x");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScreenModel fresh;
    DoorServices freshServices{fresh, clock, waiter};
    Verification v(freshServices, Args({"-P1", "-B9600"}));
    v.Init();
    const std::size_t sentBefore = driver.SentText(0).size();
    {
      rlimit saved{};
      ::getrlimit(RLIMIT_NOFILE, &saved);
      rlimit none = saved;
      none.rlim_cur = 0;  // every open fails with EMFILE; the log is open already
      ::setrlimit(RLIMIT_NOFILE, &none);
      EXPECT_THROW(c.call(v), RunEnded);
      ::setrlimit(RLIMIT_NOFILE, &saved);
    }
    const std::string text = "Out of file descriptors: unable to open " + c.list + ".";
    EXPECT_NE((fresh.RowText(1) + fresh.RowText(2)).find(text), std::string::npos) << fresh.RowText(1);
    EXPECT_EQ(driver.SentText(0).substr(sentBefore), "");
    v.Done();
    EXPECT_NE(LogEvents().find(text + "\n"), std::string::npos) << LogEvents();
    EXPECT_EQ(LogEvents().find("Unable to open"), std::string::npos) << LogEvents();
    std::filesystem::remove(tree.Path("torvik.log"));
  }
}

TEST_F(VerificationLists, MissingTollFileIsShownOnTheConsoleOnly) {
  std::filesystem::remove(tree.Path("max/torvik/toll.cfg"));
  Verification& v = Start();
  EXPECT_THROW(v.IsTollCall("1-416-555-0199"), RunEnded);
  EXPECT_EQ(driver.SentText(0), "");
  EXPECT_NE(Screen().find("Unable to open " + tree.Path("max/torvik/") + "TOLL.CFG"), std::string::npos) << Screen();
  EXPECT_EQ(Events(), "Unable to open toll file.\n");
}

TEST_F(VerificationLists, DuplicateCheckOnTheUserFile) {
  tree.Write("max/user.bbs", RecordText(CallerRecord({.name = "Sysop"})) +
                                 RecordText(CallerRecord({.name = "Other User", .verifiedPhone = "1-416-555-0199"})));
  Verification& v = Start();
  EXPECT_TRUE(v.FindDuplicatePhone("1-416-555-0199"));
  EXPECT_FALSE(v.FindDuplicatePhone("1-416-555-0198"));
  EXPECT_EQ(Events(), "Duplicate phone number (Other User).\n");
}

// A signal that comes during the scan of a large user file ends it within a
// block: the match at its end is never reached, and the run ends as the
// signal says.
TEST_F(VerificationLists, ADuplicateScanEndsAtACaughtSignal) {
  std::string users;
  for (int i = 0; i < 1000; ++i) users += RecordText(CallerRecord({.name = "User"}));
  users += RecordText(CallerRecord({.name = "Last User", .verifiedPhone = "1-416-555-0199"}));
  tree.Write("max/user.bbs", users);
  Verification& v = Start();
  static int asks = 0;
  asks = 0;
  v.SetSignalSource(+[] { return ++asks > 3 ? SIGTERM : 0; });  // caught after the third block
  EXPECT_THROW(v.FindDuplicatePhone("1-416-555-0199"), RunEnded);
  EXPECT_LT(asks, 10);
  v.SetSignalSource(nullptr);
  EXPECT_EQ(Events(), "Ended by signal SIGTERM.\n");
}

TEST_F(VerificationLists, MissingUserFileEndsTheRunUnlogged) {
  Verification& v = Start();
  EXPECT_THROW(v.FindDuplicatePhone("1-416-555-0199"), RunEnded);
  EXPECT_EQ(driver.SentText(0), "Unable to open user file.\r\n");
  EXPECT_EQ(Events(), "");
}

// A FIFO that no one writes, a device or a directory under a list's or the
// user file's name: that file's own end, at once, as when it is missing.
TEST_F(VerificationLists, SpecialFilesUnderTheConfiguredNamesEndAsTheirOwnFailure) {
  struct Case {
    std::string name;
    std::function<void(Verification&)> call;
    std::string sent;  // to the caller
    std::string events;
  };
  const PString number("1-416-555-0199");
  const Case cases[] = {
      {"max/torvik/trnslate.cfg",
       [&](Verification& v) {
         PString n = number;
         v.TranslateNumber(n);
       },
       "Unable to open translate file.\r\n", "Unable to open translate file.\n"},
      {"max/torvik/toll.cfg", [&](Verification& v) { v.IsTollCall(number); }, "", "Unable to open toll file.\n"},
      {"max/torvik/unwanted.cfg", [&](Verification& v) { v.AddToUnwanted(number); },
       "Unable to open or create unwanted file.\r\n",
       "Adding user to unwanted file.\nUnable to open or create unwanted file.\n"},
      {"max/user.bbs", [&](Verification& v) { v.FindDuplicatePhone(number); }, "Unable to open user file.\r\n", ""},
  };
  const std::pair<const char*, std::function<void(const std::string&)>> kinds[] = {
      {"FIFO", [&](const std::string& name) { tree.MakeFifo(name); }},
      {"device", [&](const std::string& name) { std::filesystem::create_symlink("/dev/zero", tree.Path(name)); }},
      {"directory", [&](const std::string& name) { tree.MakeDirectory(name); }},
  };
  for (const auto& [kind, make] : kinds) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name + " as a " + kind);
      std::filesystem::remove(tree.Path(c.name));
      make(c.name);
      const std::size_t sentBefore = driver.SentText(0).size();
      Verification& v = Start();
      if (c.name.ends_with("unwanted.cfg")) {
        EXPECT_FALSE(v.IsUnwanted(number));  // read, it lists nothing
      }
      EXPECT_THROW(c.call(v), RunEnded);
      EXPECT_EQ(driver.SentText(0).substr(sentBefore), c.sent);
      EXPECT_EQ(Events(), c.events);
      std::filesystem::remove_all(tree.Path(c.name));
      std::filesystem::remove(tree.Path("torvik.log"));
      SetUp();  // the lists back as they were
    }
  }
}

TEST_F(VerificationLists, PressEnterOrEscReturnsOnEnterAndAbortsOnEsc) {
  Verification& v = Start();
  driver.Receive(0, "a\x1B");  // Esc from the line, after a stray key
  screen.PushKeys("x\r");      // the local keyboard comes first
  v.PressEnterOrEsc("continue");
  EXPECT_EQ(driver.SentText(0), "Press ENTER to continue, or ESC to abort ... \r\n");
  EXPECT_THROW(v.PressEnterOrEsc("hang up"), RunEnded);
  EXPECT_EQ(driver.SentText(0),
            "Press ENTER to continue, or ESC to abort ... \r\n"
            "Press ENTER to hang up, or ESC to abort ... abort.\r\n");
  EXPECT_EQ(Events(), "User aborted verification.\n");
}

TEST_F(VerificationLists, PressEnterToIgnoresEveryOtherKeyUnechoed) {
  Verification& v = Start();
  driver.Receive(0, "\x1B q\n\r");
  v.PressEnterTo("return to system");
  EXPECT_EQ(driver.SentText(0), "Press ENTER to return to system ... \r\n");
  EXPECT_EQ(driver.PendingInput(0), 0u);
  EXPECT_EQ(Events(), "");
}

}  // namespace
}  // namespace torvik
