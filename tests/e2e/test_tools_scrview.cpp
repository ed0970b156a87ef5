// scrview as a sysop runs it, with its output going to a pipe: the console
// then writes the text it shows as plain text, colour codes applied (and so
// gone), lines ending in LF, so the file's text and the messages can be read
// back exactly. The locale is "C" unless a test names another: the code
// page's bytes then go out as they are.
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
  ToolRun View(const std::vector<std::string>& arguments, const std::string& locale = "C") {
    return RunTool("scrview", arguments, dir_.path(), {.environment = {"LC_ALL=" + locale}});
  }
  TempDirectory dir_;
};

TEST_F(ScrviewTest, AWrongParameterCountGivesTheUsageLine) {
  for (const auto& arguments : {std::vector<std::string>{}, std::vector<std::string>{"DEMO", "MORE"}}) {
    ToolRun run = View(arguments);
    EXPECT_EQ(run.output, "Invalid or missing parameters.\n");
    EXPECT_EQ(run.exitCode, 1);
  }
}

TEST_F(ScrviewTest, ShowsTheFileWithItsColourCodesTakenOut) {
  dir_.Write("DEMO.SCR",
             "Hello \x01\x0E"
             "World\r\n\x01\x1F"
             "blue\x01\x07\r\n");
  ToolRun run = View({"DEMO"});
  EXPECT_EQ(run.output, "Hello World\nblue\n");
  EXPECT_EQ(run.exitCode, 0);
}

TEST_F(ScrviewTest, AFilesEscapeSequenceCannotActThroughAPipe) {
  // scrview | less: the pipe may end on a terminal after all.
  dir_.Write("ESC.SCR", "a\x1b[2J\x1b]52;c;eA==\x07b\tc\x7f\xdb\r\n");
  EXPECT_EQ(View({"ESC"}).output, "a?[2J?]52;c;eA==\x07b?c?\xdb\n");
}

// In a UTF-8 locale a screen's box drawing reaches the pipe as characters; a
// lone CR stays, since it is no line end.
TEST_F(ScrviewTest, InAUtf8LocaleTheCodePageComesOutAsCharacters) {
  dir_.Write("BOX.SCR", "\xc9\xcd\xbb\r\n\x01\x0e\xba \xe1 \xba\rx\x80\xff\r\n");
  EXPECT_EQ(View({"BOX"}, "C.UTF-8").output,
            "\xe2\x95\x94\xe2\x95\x90\xe2\x95\x97\n"                     // ╔═╗
            "\xe2\x95\x91 \xc3\x9f \xe2\x95\x91\rx\xc3\x87\xc2\xa0\n");  // ║ ß ║, Ç and no-break space
  EXPECT_EQ(View({"BOX"}).output, "\xc9\xcd\xbb\n\xba \xe1 \xba\rx\x80\xff\n");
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
  EXPECT_EQ(View({"DEMO.TXT"}).output, "the text file\n");
  EXPECT_EQ(View({"MY.DIR\\INTRO"}).output, "intro\n");
  EXPECT_EQ(View({drive + "\\MY.DIR\\INTRO"}).output, "intro\n");
  EXPECT_EQ(View({"FILE.SCRX"}).output, "cut extension\n");
  EXPECT_EQ(View({"NOEXT."}).output, "no extension\n");  // the lone dot: no ".SCR" added
  EXPECT_EQ(View({"LOWER"}).output, "found ignoring case\n");
}

TEST_F(ScrviewTest, AFileThatCannotBeOpenedIsReportedWithTheBuiltName) {
  fs::create_directories(dir_ / "ADIR.SCR");
  ASSERT_EQ(mkfifo((dir_ / "APIPE.SCR").c_str(), 0600), 0);  // an open that waited would hang
  struct Case {
    std::string argument;
    std::string output;
  };
  for (const Case& c :
       {Case{"DEMO", "Unable to open DEMO.SCR.\n"}, Case{"VERYLONGNAME", "Unable to open VERYLONG.SCR.\n"},
        Case{"DEMO.", "Unable to open DEMO..\n"}, Case{"MISSING\\X.SCR", "Unable to open MISSING\\X.SCR.\n"},
        Case{"ADIR", "Unable to open ADIR.SCR.\n"}, Case{"APIPE", "Unable to open APIPE.SCR.\n"}}) {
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
    shown += "line " + std::to_string(i) + "\n";
  }
  dir_.Write("BIG.SCR", screen);
  ToolRun run = View({"BIG"});
  EXPECT_EQ(run.output.size(), shown.size());
  EXPECT_EQ(run.output, shown);
}

}  // namespace
}  // namespace torvik::tools_e2e
