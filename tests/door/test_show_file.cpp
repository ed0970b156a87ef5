// ShowFile: screen files through the colour-code reader, in blocks, and files that do not open.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "door/console_channel.h"
#include "door/fossil_channel.h"
#include "door_fixture.h"

namespace torvik {
namespace {

class ShowFileTest : public DoorTest {
 protected:
  void SetUp() override {
    std::string pattern = ::testing::TempDir() + "door_show_XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    ASSERT_TRUE(remote_.Init(kTestPort, true, 0, kEmulationAnsi));
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string Write(const std::string& name, const std::string& bytes) {
    std::string path = dir_ + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  std::string Sent() { return driver.SentText(kTestPort); }

  std::string dir_;
  FossilChannel remote_{services};
};

TEST_F(ShowFileTest, EveryByteGoesThroughTheColourCodeReader) {
  std::string path = Write("intro.scr", std::string("\x01\x0EHi\r\n\x1A\x01\x07.", 10));
  remote_.ShowFile(PString(path));
  // Ctrl-Z is a character like any other; CR LF go out as they stand.
  EXPECT_EQ(Sent(), "\x1b[1;33mHi\r\n\x1A\x1b[0;37m.");
  EXPECT_EQ(remote_.Attr, 0x07);
}

TEST_F(ShowFileTest, EmptyFileWritesNothing) {
  remote_.ShowFile(PString(Write("empty.scr", "")));
  EXPECT_EQ(Sent(), "");
}

TEST_F(ShowFileTest, FileThatCannotBeOpenedIsReportedOnTheChannel) {
  std::string fifo = dir_ + "/fifo.scr";  // no one writes it: an ordinary open would wait for ever
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // A directory, a FIFO and a device are no screen files (a device never ends).
  const std::string names[] = {dir_ + "/Missing.SCR", dir_, fifo, "/dev/zero"};
  std::string expected;
  for (const std::string& name : names) {
    remote_.ShowFile(PString(name));
    expected += "Unable to open " + name + ".\r\n";
  }
  EXPECT_EQ(Sent(), expected);
}

TEST_F(ShowFileTest, ReadOnlyScreenIsShown) {
  std::string path = Write("pass.scr", "Welcome");
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  remote_.ShowFile(PString(path));
  EXPECT_EQ(Sent(), "Welcome");
}

TEST_F(ShowFileTest, DosNameFindsTheFileWhateverItsCase) {
  Write("ready.scr", "R");
  remote_.ShowFile(PString(dir_ + "/READY.SCR"));
  EXPECT_EQ(Sent(), "R");
}

TEST_F(ShowFileTest, ColourCodeSplitBetweenTwoReadBlocksStillApplies) {
  // The lead-in is the last byte of the first block, its attribute the first of the next.
  std::string text(kShowFileBlockSize - 1, 'x');
  std::string path = Write("big.scr", text + "\x01" + "\x4E" + "Z");
  remote_.ShowFile(PString(path));
  std::string sent = Sent();
  ASSERT_EQ(sent.size(), text.size() + 11);
  EXPECT_EQ(sent.substr(0, text.size()), text);
  EXPECT_EQ(sent.substr(text.size()), "\x1b[1;33;41mZ");
  EXPECT_EQ(remote_.Attr, 0x4E);
  EXPECT_EQ(remote_.CodeState, kCodeReadingText);
}

// The name is the configuration's: on the console its CR is drawn.
TEST_F(ShowFileTest, TheNameOfAFileThatCannotBeOpenedIsDrawnNotObeyed) {
  ConsoleChannel local(services);
  local.ShowFile(PString("Sysop\rMissing.SCR"));
  EXPECT_EQ(Row(1, 36), "Unable to open Sysop\rMissing.SCR.   ");
  EXPECT_EQ(screen.CursorRow(), 2);
  remote_.ShowFile(PString("Sysop\rMissing.SCR"));
  EXPECT_EQ(Sent(), "Unable to open Sysop\rMissing.SCR.\r\n");
}

TEST_F(ShowFileTest, HooksRunBeforeTheFileAndAgainForTheFailureLine) {
  CountingHook hook;
  remote_.AddIdleHook(hook.hook());
  remote_.ShowFile(PString(Write("two.scr", std::string("\x01\x0F"
                                                        "ab",
                                                        4))));
  EXPECT_EQ(hook.runs, 2);  // ShowFile, then the SetColour of the colour code
  remote_.ShowFile(PString(dir_ + "/none.scr"));
  EXPECT_EQ(hook.runs, 4);  // ShowFile, then its WriteCodedLine
}

TEST_F(ShowFileTest, LocalScreenShowsTheFileInItsColours) {
  ConsoleChannel local(services);
  local.ShowFile(PString(Write("local.scr", std::string("\x01\x1E"
                                                        "AB\r\nC",
                                                        7))));
  EXPECT_EQ(screen.At(1, 1), (Cell{'A', 0x1E}));
  EXPECT_EQ(screen.At(2, 1), (Cell{'B', 0x1E}));
  EXPECT_EQ(screen.At(1, 2), (Cell{'C', 0x1E}));
}

}  // namespace
}  // namespace torvik
