// The record tool run as a sysop runs it: a record made, shown and made again
// from what was shown; a user file of several records; the changes between
// two records; options it refuses; names that are no regular file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <sstream>

#include "test_tools_run.h"

namespace torvik::tools_e2e {
namespace {

constexpr std::size_t kRecordSize = 460;

// "  field  value" lines of one record, by field.
std::map<std::string, std::string> ShownFields(const std::string& output) {
  std::map<std::string, std::string> fields;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("  ", 0) != 0) continue;
    const std::size_t nameEnd = line.find(' ', 2);
    const std::size_t valueAt = line.find_first_not_of(' ', nameEnd);
    fields[line.substr(2, nameEnd - 2)] = valueAt == std::string::npos ? "" : line.substr(valueAt);
  }
  return fields;
}

// In either locale: in "C" the code page's letters are \xNN, in UTF-8 the
// characters themselves; what is shown is taken back as the same bytes.
TEST(TrkuserRun, ARecordIsMadeShownAndMadeAgainFromWhatWasShown) {
  const struct {
    std::string locale;
    std::string name;  // as typed, and as shown
  } cases[] = {{"C", "J\\x94rg \\x1B[2JCaller"}, {"C.UTF-8", "J\xC3\xB6rg \\x1B[2JCaller"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.locale);
    const ToolStart start{.environment = {"LC_ALL=" + c.locale}};
    TempDirectory directory;
    const ToolRun made =
        RunTool("trkuser", {"--make",    "LASTUSER.BBS", "--name",      c.name,   "--phone",          "613-555-1234",
                            "--minutes", "45",           "--emulation", "avatar", "--verified-phone", "1-613-555-1234",
                            "--priv",    "10",           "--xp-priv",   "30",     "--xp-date",        "12/31/96",
                            "--xp-mins", "60",           "--xp-flag",   "3"},
                directory.path(), start);
    ASSERT_EQ(made.exitCode, 0) << made.output;
    const std::string record = directory.Read("LASTUSER.BBS");
    ASSERT_EQ(record.size(), kRecordSize);
    EXPECT_EQ(record.substr(0, 16), std::string("J\x94rg \x1b[2JCaller\0", 16));
    EXPECT_EQ(record.substr(404, 2), std::string("\x0a\x00", 2));
    EXPECT_EQ(record[133], 2);
    EXPECT_EQ(record.substr(200, 200), std::string(200, '\0')) << "bytes no option names are zero";

    const ToolRun shown = RunTool("trkuser", {"LASTUSER.BBS"}, directory.path(), start);
    ASSERT_EQ(shown.exitCode, 0);
    EXPECT_EQ(shown.output.find('\x1b'), std::string::npos) << "no byte of a record reaches the terminal as a control";
    const std::map<std::string, std::string> fields = ShownFields(shown.output);
    const std::map<std::string, std::string> expected = {{"name", c.name},
                                                         {"phone", "613-555-1234"},
                                                         {"minutes", "45"},
                                                         {"emulation", "2 (AVATAR)"},
                                                         {"verified-phone", "1-613-555-1234"},
                                                         {"priv", "10"},
                                                         {"xp-priv", "30"},
                                                         {"xp-date", "12/31/1996"},
                                                         {"xp-mins", "60"},
                                                         {"xp-flag", "3"}};
    EXPECT_EQ(fields, expected) << shown.output;

    std::vector<std::string> again = {"--make", "AGAIN.BBS"};
    for (const auto& [name, value] : fields) {
      again.push_back("--" + name);
      again.push_back(name == "emulation" ? value.substr(0, value.find(' ')) : value);
    }
    ASSERT_EQ(RunTool("trkuser", again, directory.path(), start).exitCode, 0);
    EXPECT_EQ(directory.Read("AGAIN.BBS"), record);
  }
}

// Typed on a UTF-8 terminal, a name is stored in the board's code page: the
// record holds 0x81 for "ü", never the two bytes of UTF-8. A character the
// code page lacks is refused; a byte can always be given as \xNN.
TEST(TrkuserRun, AUtf8NameIsStoredInTheCodePage) {
  TempDirectory directory;
  const ToolStart utf8{.environment = {"LC_ALL=C.UTF-8"}};
  ASSERT_EQ(RunTool("trkuser", {"--make", "A.BBS", "--name", "J\xC3\xBCrgen \xE2\x96\x91\\xFF"}, directory.path(), utf8)
                .exitCode,
            0);
  EXPECT_EQ(directory.Read("A.BBS").substr(0, 10), std::string("J\x81rgen \xB0\xFF\0", 10));
  EXPECT_EQ(ShownFields(RunTool("trkuser", {"A.BBS"}, directory.path(), utf8).output).at("name"),
            "J\xC3\xBCrgen \xE2\x96\x91\\xFF");

  ToolStart refusedStart = utf8;
  refusedStart.errorsInOutput = true;
  const ToolRun refused =
      RunTool("trkuser", {"--make", "B.BBS", "--name", "5 \xE2\x82\xAC"}, directory.path(), refusedStart);
  EXPECT_EQ(refused.exitCode, 2);
  EXPECT_EQ(refused.output, "trkuser: name: \xE2\x82\xAC is no character of code page 437 (a byte is written \\xNN)\n");
  EXPECT_FALSE(directory.Exists("B.BBS"));
}

TEST(TrkuserRun, AUserFileShowsEveryRecordAndAPartOfOneIsReported) {
  TempDirectory directory;
  ASSERT_EQ(RunTool("trkuser", {"--add", "USER.BBS", "--name", "Sysop", "--priv", "100"}, directory.path()).exitCode,
            0);
  ASSERT_EQ(RunTool("trkuser", {"--add", "USER.BBS", "--name", "Pat Caller"}, directory.path()).exitCode, 0);
  EXPECT_EQ(directory.Read("USER.BBS").size(), 2 * kRecordSize);
  ToolRun shown = RunTool("trkuser", {"USER.BBS"}, directory.path());
  EXPECT_EQ(shown.exitCode, 0);
  EXPECT_NE(shown.output.find("USER.BBS: record 1\n  name            Sysop\n"), std::string::npos) << shown.output;
  EXPECT_NE(shown.output.find("USER.BBS: record 2\n  name            Pat Caller\n"), std::string::npos);

  directory.Write("USER.BBS", directory.Read("USER.BBS") + "torn");
  shown = RunTool("trkuser", {"USER.BBS"}, directory.path());
  EXPECT_EQ(shown.exitCode, 1);
  EXPECT_NE(shown.output.find("USER.BBS: 4 bytes after the last whole record"), std::string::npos) << shown.output;
  EXPECT_EQ(RunTool("trkuser", {"--add", "USER.BBS", "--name", "Late"}, directory.path()).exitCode, 1);
  EXPECT_EQ(directory.Read("USER.BBS").size(), 2 * kRecordSize + 4) << "nothing is added after a torn record";
}

TEST(TrkuserRun, ChangesNameTheFieldsThatDifferAndCountTheOtherBytes) {
  TempDirectory directory;
  RunTool("trkuser", {"--make", "BEFORE.BBS", "--name", "Pat", "--priv", "10", "--minutes", "30"}, directory.path());
  RunTool("trkuser", {"--make", "AFTER.BBS", "--name", "Pat", "--priv", "30", "--verified-phone", "1-613-555-1234"},
          directory.path());
  std::string after = directory.Read("AFTER.BBS");
  after[300] = 'x';
  directory.Write("AFTER.BBS", after);
  ToolRun changes = RunTool("trkuser", {"--changes", "BEFORE.BBS", "AFTER.BBS"}, directory.path());
  EXPECT_EQ(changes.exitCode, 0);
  EXPECT_EQ(changes.output,
            "  minutes         30 -> 0\n"
            "  verified-phone   -> 1-613-555-1234\n"
            "  priv            10 -> 30\n"
            "  1 other bytes differ\n");
  changes = RunTool("trkuser", {"--changes", "BEFORE.BBS", "BEFORE.BBS"}, directory.path());
  EXPECT_EQ(changes.output, "  no field changed\n");
}

TEST(TrkuserRun, OptionsItCannotTakeEndWithExitCodeTwoAndAMissingFileWithOne) {
  TempDirectory directory;
  const std::vector<std::string> cases[] = {{},
                                            {"--make", "X.BBS", "--colour", "blue"},
                                            {"--make", "X.BBS", "--priv"},
                                            {"--make", "X.BBS", "--priv", "lots"},
                                            {"--changes", "X.BBS"},
                                            {"--show", "X.BBS"}};
  for (const std::vector<std::string>& args : cases) {
    SCOPED_TRACE(args.empty() ? "no arguments" : args.back());
    EXPECT_EQ(RunTool("trkuser", args, directory.path()).exitCode, 2);
  }
  EXPECT_EQ(RunTool("trkuser", {"MISSING.BBS"}, directory.path()).exitCode, 1);
  EXPECT_FALSE(directory.Exists("X.BBS"));
  // An option that names no field is followed by the usage, which lists the
  // fields; a value that does not fit is not.
  const ToolRun unknown =
      RunTool("trkuser", {"--make", "X.BBS", "--colour", "blue"}, directory.path(), {.errorsInOutput = true});
  EXPECT_EQ(unknown.output.rfind("trkuser: unknown field --colour\nusage: trkuser FILE...", 0), 0u) << unknown.output;
  const ToolRun refused =
      RunTool("trkuser", {"--make", "X.BBS", "--priv", "lots"}, directory.path(), {.errorsInOutput = true});
  EXPECT_EQ(refused.output.find("usage:"), std::string::npos) << refused.output;
}

// A user file named by a slip would lose every user but its first, or keep
// them behind a record that is no longer theirs: it is left as it was.
TEST(TrkuserRun, MakeLeavesAFileOfSeveralRecordsAsItWas) {
  TempDirectory directory;
  const std::string users = std::string(kRecordSize, 'A') + std::string(kRecordSize, 'B');
  directory.Write("USER.BBS", users);
  const ToolRun made = RunTool("trkuser", {"--make", "USER.BBS", "--name", "Pat"}, directory.path());
  EXPECT_EQ(made.exitCode, 1);
  EXPECT_EQ(directory.Read("USER.BBS"), users);
  // A file of one record is what --make makes: it is made anew.
  directory.Write("LASTUSER.BBS", std::string(kRecordSize, 'C'));
  EXPECT_EQ(RunTool("trkuser", {"--make", "LASTUSER.BBS", "--name", "Pat"}, directory.path()).exitCode, 0);
  EXPECT_EQ(directory.Read("LASTUSER.BBS"), std::string("Pat") + std::string(kRecordSize - 3, '\0'));
}

// A FIFO with no writer would hold an open that waits; a device or a
// directory would read as no records, or as records without end.
TEST(TrkuserRun, AFifoADeviceOrADirectoryUnderTheNameEndsAtOnceWithCannotOpen) {
  TempDirectory directory;
  ASSERT_EQ(::mkfifo((directory / "PIPE.BBS").c_str(), 0600), 0);
  ASSERT_EQ(RunTool("trkuser", {"--make", "LASTUSER.BBS", "--name", "Pat"}, directory.path()).exitCode, 0);
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {{{"PIPE.BBS"}, "trkuser: cannot open PIPE.BBS\n"},
                        {{"--changes", "LASTUSER.BBS", "PIPE.BBS"}, "trkuser: cannot open PIPE.BBS\n"},
                        {{"/dev/zero"}, "trkuser: cannot open /dev/zero\n"},
                        {{"."}, "trkuser: cannot open .\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const ToolRun run = RunTool("trkuser", c.args, directory.path(), {.errorsInOutput = true});
    ASSERT_FALSE(run.timedOut) << "trkuser waited on " << c.args.back();
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.output, c.message);
  }
}

}  // namespace
}  // namespace torvik::tools_e2e
