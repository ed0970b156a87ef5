// torvik as the board starts it: switches, configuration and start-up failures.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "test_tools_run.h"
#include "test_torvik_process.h"

namespace torvik::e2e {
namespace {

// A start that fails before the run: its line, exit code 1, no log, the drop file as it was.
struct FailedStart {
  std::string name;
  std::vector<std::string> args;
  std::string config;  // "" for none
  std::string dropFile;
  std::string message;
  std::map<std::string, std::string> environment = {};
  int userRecords = 0;  // max/user.bbs: that many copies of dropFile's record, when not 0
};

void PrintTo(const FailedStart& c, std::ostream* out) { *out << c.name; }

class TorvikStart : public ::testing::TestWithParam<FailedStart> {};

TEST_P(TorvikStart, FailsWithItsLineAndLeavesNoTrace) {
  const FailedStart& c = GetParam();
  BoardTree board;
  if (!c.config.empty()) board.Write("torvik.cfg", c.config);
  board.Write("max/lastuser.bbs", c.dropFile);
  TorvikProcess torvik(board.root(), c.args, c.environment);
  EXPECT_EQ(torvik.WaitExit(), 1) << torvik.Output();
  EXPECT_NE(torvik.Output().find("Copyright 2026 The TORVIK Project"), std::string::npos);
  EXPECT_NE(torvik.Output().find(c.message), std::string::npos) << torvik.Output();
  EXPECT_FALSE(board.Exists("TORVIK.LOG"));
  EXPECT_FALSE(board.Exists("torvik.log"));
  EXPECT_EQ(board.Read("max/lastuser.bbs"), c.dropFile);
}

std::string Config(const std::string& maxDir, const std::string& extra = "") {
  return "LOCAL_AREA 613\r\nMAX_DIR " + maxDir + "\r\n" + extra;
}

// The console's output without its line ends as the pty gives them (CR, CR
// LF): a line longer than the screen is one again.
std::string Unwrapped(std::string output) {
  for (std::size_t at = output.find("\r\r\n"); at != std::string::npos; at = output.find("\r\r\n", at)) {
    output.erase(at, 3);
  }
  return output;
}

// The board tree's path is only known inside the test; "@" stands for it.
class TorvikStartInTree : public ::testing::TestWithParam<FailedStart> {};

TEST_P(TorvikStartInTree, FailsWithItsLineAndLeavesNoTrace) {
  FailedStart c = GetParam();
  BoardTree board;
  auto place = [&](std::string text) {
    for (std::size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at + 1)) {
      text.replace(at, 1, board.root());
    }
    return text;
  };
  board.Write("torvik.cfg", place(c.config));
  board.Write("max/lastuser.bbs", c.dropFile);
  std::string users;
  for (int i = 0; i < c.userRecords; ++i) users += c.dropFile;
  if (c.userRecords != 0) board.Write("max/user.bbs", users);
  std::map<std::string, std::string> environment;
  for (const auto& [name, value] : c.environment) environment[name] = place(value);
  TorvikProcess torvik(board.root(), c.args, environment);
  EXPECT_EQ(torvik.WaitExit(), 1) << torvik.Output();
  EXPECT_NE(Unwrapped(torvik.Output()).find(place(c.message)), std::string::npos) << torvik.Output();
  EXPECT_FALSE(board.Exists("TORVIK.LOG"));
  EXPECT_EQ(board.Read("max/lastuser.bbs"), c.dropFile);
  EXPECT_EQ(board.Read("max/user.bbs"), users);
}

const std::string kRecord = UserRecordBytes({});

// Beside the message a start fails with, a line of our own that says what to
// do: the switch written as one word, where the configuration was looked
// for, the line's name and the system's reason. Plain output, so the lines
// are read exactly; "@" stands for the board's directory.
TEST(TorvikStartAdvice, AFailedStartSaysWhatToDo) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> environment;
    bool config;
    std::string lines;  // what follows the banner
  };
  const Case cases[] = {
      {{"-P", "1", "-B38400"},
       {},
       true,
       "Invalid parameter - 1\nA switch takes its value in the same word: -P1, not -P 1.\n"},
      {{"-c", "@/torvik.cfg"},
       {},
       true,
       "Invalid parameter - @/torvik.cfg\nA switch takes its value in the same word: -c@/torvik.cfg, not -c "
       "@/torvik.cfg.\n"},
      {{"-P1", "-X", "1"}, {}, true, "Invalid parameter - -X\n"},
      {{},
       {},
       false,
       "Unable to open TORVIK.CFG\nLooked for @/TORVIK.CFG: missing. Give the configuration file with -C "
       "(-C/srv/max/torvik/torvik.cfg); see torvik(1).\n"},
      {{"-P1", "-B38400"},
       {"TORVIK_COM1=@/no-such-line"},
       true,
       "Fossil driver not responding!\nTORVIK_COM1=@/no-such-line: No such file or directory\n"},
      {{"-P250", "-B38400"},
       {"TORVIK_COM250="},
       true,
       "Fossil driver not responding!\n/dev/ttyS249 (TORVIK_COM250 is not set): No such file or directory\n"},
  };
  for (const Case& c : cases) {
    BoardTree board;
    auto place = [&](std::string text) {
      for (std::size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at + 1)) {
        text.replace(at, 1, board.root());
      }
      return text;
    };
    if (c.config) board.WriteConfig();
    board.Write("max/lastuser.bbs", kRecord);
    tools_e2e::ToolStart start{.environment = {"LC_ALL=C"}};
    for (const std::string& setting : c.environment) start.environment.push_back(place(setting));
    std::vector<std::string> args;
    for (const std::string& arg : c.args) args.push_back(place(arg));
    const tools_e2e::ToolRun run = tools_e2e::RunTool("torvik", args, board.root(), start);
    SCOPED_TRACE(run.output);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.output, "TORVIK v1.0\xE1, Copyright 2026 The TORVIK Project\n" + place(c.lines));
    EXPECT_EQ(board.Read("max/lastuser.bbs"), kRecord);
  }
}

// A FIFO that no one writes or reads under a name the start opens: torvik
// ends at once with that file's own line, and the FIFO stays as it was.
TEST(TorvikStartFifo, EachNameEndsTheStartWithItsOwnLine) {
  struct Case {
    std::string fifo;
    std::string message;  // "@" stands for the board's directory
  };
  const Case cases[] = {
      {"torvik.cfg", "Unable to open TORVIK.CFG"},
      {"max/lastuser.bbs", "Unable to open @/max/LASTUSER.BBS"},
      {"torvik.log", "Unable to open or create TORVIK.LOG"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fifo);
    BoardTree board;
    board.WriteConfig();
    board.Write("max/lastuser.bbs", kRecord);
    std::filesystem::remove(board.Path(c.fifo));
    ASSERT_EQ(::mkfifo(board.Path(c.fifo).c_str(), 0600), 0);
    TorvikProcess torvik(board.root(), {});
    EXPECT_EQ(torvik.WaitExit(), 1) << torvik.Output();
    std::string message = c.message;
    if (std::size_t at = message.find('@'); at != std::string::npos) message.replace(at, 1, board.root());
    EXPECT_NE(torvik.Output().find(message), std::string::npos) << torvik.Output();
    EXPECT_TRUE(std::filesystem::is_fifo(board.Path(c.fifo)));
  }
}

INSTANTIATE_TEST_SUITE_P(
    SwitchesAndConfig, TorvikStart,
    ::testing::Values(
        // The switch is refused before any file is read: no configuration exists here.
        FailedStart{"unknown", {"-X"}, "", kRecord, "\r\nInvalid parameter - -X\r"},
        FailedStart{"no minus", {"-P1", "P2"}, "", kRecord, "Invalid parameter - P2\r"},
        FailedStart{"lone minus", {"-"}, "", kRecord, "Invalid parameter - -\r"},
        FailedStart{"as typed", {"-q7"}, "", kRecord, "Invalid parameter - -q7\r"},
        FailedStart{"no config", {}, "", kRecord, "Unable to open TORVIK.CFG"},
        FailedStart{"other config", {"-Cother.cfg"}, "LOCAL_AREA 613\r\n", kRecord, "Unable to open OTHER.CFG"},
        FailedStart{"bad token",
                    {},
                    "LOCAL_AREA 613\r\nPASS_PRIV 20\r\nfoo_bar 1\r\n",
                    kRecord,
                    "Invalid token in TORVIK.CFG - FOO_BAR"},
        FailedStart{"no area", {}, "; nothing set\n\n", kRecord, "Invalid or missing LOCAL_AREA token in TORVIK.CFG."},
        // A key with a byte that shows as nothing (a UTF-8 no-break space).
        FailedStart{"unseen byte in a token",
                    {},
                    "LOCAL_AREA 613\r\nfoo\xC2\xA0 1\r\n",
                    kRecord,
                    "Invalid token in TORVIK.CFG - FOO\\xC2\\xA0\r"},
        FailedStart{
            "long area", {}, "LOCAL_AREA 6135\n", kRecord, "Invalid or missing LOCAL_AREA token in TORVIK.CFG."}),
    [](const auto& info) {
      std::string name = info.param.name;
      for (char& ch : name) ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
      return name;
    });

INSTANTIATE_TEST_SUITE_P(
    Files, TorvikStartInTree,
    ::testing::Values(
        FailedStart{"short drop file",
                    {},
                    Config("@/max/"),
                    kRecord.substr(0, 300),
                    "Unable to read a whole user record from @/max/LASTUSER.BBS"},
        FailedStart{"empty drop file", {}, Config("@/max/"), "", "Unable to read a whole user record from"},
        FailedStart{"missing drop file", {"-N1"}, Config("@/max/"), kRecord, "Unable to open @/max/LASTUS01.BBS"},
        // A byte-order mark before the first key: the configuration is read
        // (the run gets as far as the drop file).
        FailedStart{"configuration with a byte-order mark",
                    {"-N1"},
                    "\xEF\xBB\xBF" + Config("@/max/"),
                    kRecord,
                    "Unable to open @/max/LASTUS01.BBS"},
        // USER.BBS named by a slip: refused before anything is written.
        FailedStart{"drop file that is the user file",
                    {},
                    Config("@/max/", "DROPFILE USER.BBS\r\n"),
                    kRecord,
                    "Unable to use @/max/USER.BBS as the drop file: it is the user file @/max/USER.BBS",
                    {},
                    3},
        FailedStart{"drop file longer than a record",
                    {},
                    Config("@/max/"),
                    kRecord + kRecord,
                    "Unable to use @/max/LASTUSER.BBS as the drop file: it holds more than one 460-byte user record"},
        FailedStart{"no line",
                    {"-P1", "-B38400"},
                    Config("@/max/"),
                    kRecord,
                    "Fossil driver not responding!",
                    {{"TORVIK_COM1", "@/no-such-line"}}},
        FailedStart{"log not creatable",
                    {},
                    Config("@/max/", "LOGFILE @/nodir/torvik.log\r\n"),
                    kRecord,
                    "Unable to open or create @/nodir/torvik.log"}),
    [](const auto& info) {
      std::string name = info.param.name;
      for (char& ch : name) ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
      return name;
    });

}  // namespace
}  // namespace torvik::e2e
