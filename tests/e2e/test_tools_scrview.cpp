// scrview as a sysop runs it, with its output going to a pipe: the console
// then passes the bytes it shows straight through, colour codes applied (and
// so gone), so the file's text and the messages can be read back exactly.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "e2e/test_tools_run.h"

namespace torvik::tools_e2e {
namespace {

namespace fs = std::filesystem;

class ScrviewTest : public ::testing::Test {
 protected:
  ToolRun View(const std::vector<std::string>& arguments) { return RunTool("scrview", arguments, dir_.path()); }
  TempDirectory dir_;
};

TEST_F(ScrviewTest, AWrongParameterCountGivesTheUsageLine) {
  for (const auto& arguments : {std::vector<std::string>{}, std::vector<std::string>{"DEMO", "MORE"}}) {
    ToolRun run = View(arguments);
    EXPECT_EQ(run.output, "Invalid or missing parameters.\r\n");
    EXPECT_EQ(run.exitCode, 1);
  }
}

TEST_F(ScrviewTest, ShowsTheFileWithItsColourCodesTakenOut) {
  dir_.Write("DEMO.SCR",
             "Hello \x01\x0E"
             "World\r\n\x01\x1F"
             "blue\x01\x07\r\n");
  ToolRun run = View({"DEMO"});
  EXPECT_EQ(run.output, "Hello World\r\nblue\r\n");
  EXPECT_EQ(run.exitCode, 0);
}

TEST_F(ScrviewTest, AFilesEscapeSequenceCannotActThroughAPipe) {
  // scrview | less: the pipe may end on a terminal after all.
  dir_.Write("ESC.SCR", "a\x1b[2J\x1b]52;c;eA==\x07b\tc\x7f\xdb\r\n");
  EXPECT_EQ(View({"ESC"}).output, "a?[2J?]52;c;eA==\x07b?c?\xdb\r\n");
}

TEST_F(ScrviewTest, BuildsTheNameByTheDosRules) {
  dir_.Write("DEMO.TXT", "the text file\r\n");
  dir_.Write("MY.DIR/INTRO.SCR", "intro\r\n");
  dir_.Write("FILE.SCR", "cut extension\r\n");
  dir_.Write("NOEXT", "no extension\r\n");
  dir_.Write("lower.scr", "found ignoring case\r\n");
  std::string drive = "C:" + dir_.path();
  for (char& c : drive) {
    if (c == '/') c = '\\';
  }
  EXPECT_EQ(View({"DEMO.TXT"}).output, "the text file\r\n");
  EXPECT_EQ(View({"MY.DIR\\INTRO"}).output, "intro\r\n");
  EXPECT_EQ(View({drive + "\\MY.DIR\\INTRO"}).output, "intro\r\n");
  EXPECT_EQ(View({"FILE.SCRX"}).output, "cut extension\r\n");
  EXPECT_EQ(View({"NOEXT."}).output, "no extension\r\n");  // the lone dot: no ".SCR" added
  EXPECT_EQ(View({"LOWER"}).output, "found ignoring case\r\n");
}

TEST_F(ScrviewTest, AFileThatCannotBeOpenedIsReportedWithTheBuiltName) {
  fs::create_directories(dir_ / "ADIR.SCR");
  ASSERT_EQ(mkfifo((dir_ / "APIPE.SCR").c_str(), 0600), 0);  // an open that waited would hang
  struct Case {
    std::string argument;
    std::string output;
  };
  for (const Case& c :
       {Case{"DEMO", "Unable to open DEMO.SCR.\r\n"}, Case{"VERYLONGNAME", "Unable to open VERYLONG.SCR.\r\n"},
        Case{"DEMO.", "Unable to open DEMO..\r\n"}, Case{"MISSING\\X.SCR", "Unable to open MISSING\\X.SCR.\r\n"},
        Case{"ADIR", "Unable to open ADIR.SCR.\r\n"}, Case{"APIPE", "Unable to open APIPE.SCR.\r\n"}}) {
    ToolRun run = View({c.argument});
    EXPECT_EQ(run.output, c.output) << c.argument;
    EXPECT_EQ(run.exitCode, 0) << c.argument;
  }
}

TEST_F(ScrviewTest, AnEmptyFileShowsNothing) {
  dir_.Write("EMPTY.SCR", "");
  ToolRun run = View({"EMPTY"});
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(run.exitCode, 0);
}

TEST_F(ScrviewTest, ShowsALargeFileWhole) {
  std::string screen;
  std::string shown;
  for (int i = 0; i < 20000; ++i) {
    screen +=
        "\x01\x0E"
        "line " +
        std::to_string(i) + "\r\n";
    shown += "line " + std::to_string(i) + "\r\n";
  }
  dir_.Write("BIG.SCR", screen);
  ToolRun run = View({"BIG"});
  EXPECT_EQ(run.output.size(), shown.size());
  EXPECT_EQ(run.output, shown);
}

}  // namespace
}  // namespace torvik::tools_e2e
