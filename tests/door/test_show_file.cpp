// ShowFile: screen files through the colour-code reader, in blocks, and files that do not open.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "door/console_channel.h"
#include "door/fossil_channel.h"
#include "door_fixture.h"
#include "platform/serial/line_driver.h"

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

// The caller's side of a pty line: while the door sleeps, what it flushed is read.
class CallerReadingWaiter final : public Waiter {
 public:
  CallerReadingWaiter(ManualClock& clock, int master) : clock_(clock), master_(master) {}
  void Idle() override {
    if (FossilDriver* driver = InstalledFossilDriver()) driver->FlushOutput();
    Read();
    clock_.Advance(1);
  }
  void Read() {
    char block[4096];
    pollfd fd{master_, POLLIN, 0};
    while (::poll(&fd, 1, 0) > 0 && (fd.revents & POLLIN) != 0) {
      const ssize_t got = ::read(master_, block, sizeof block);
      if (got <= 0) return;
      received.append(block, static_cast<std::size_t>(got));
    }
  }
  std::string received;

 private:
  ManualClock& clock_;
  int master_;
};

// A screen that changes colour every few characters, through a line that
// asks its status at every colour code (the carrier watch does, in the hook
// that SetColour runs): the line is written when its buffer fills and when
// the door waits, never for a status ask, so the screen goes out in as few
// writes as its size needs.
TEST(ShowFileOnAPty, AColourHeavyScreenReachesTheLineInFewWrites) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) GTEST_SKIP() << "no pseudo-terminal";
  ::setenv("TORVIK_COM1", ptsname(master), 1);
  LineDriver lines;
  ScopedFossilDriver installed(&lines);
  ScreenModel screen;
  ManualClock clock;
  CallerReadingWaiter waiter(clock, master);
  DoorServices services{screen, clock, waiter};
  FossilChannel remote(services);
  ASSERT_TRUE(remote.Init(0, true, 0, kEmulationAnsi));
  struct CarrierWatch {
    int asks = 0;
    void Run() {
      FossilStatus(0);
      ++asks;
    }
  } watch;
  remote.AddIdleHook(MemberIdleHook<&CarrierWatch::Run>(watch));

  std::string screenFile;
  for (int line = 0; line < 300; ++line)
    screenFile +=
        "\x01\x0EYellow \x01\x0B"
        "cyan \x01\x0Fwhite\r\n";
  const std::string path = ::testing::TempDir() + "colours.scr";
  std::ofstream(path, std::ios::binary) << screenFile;
  remote.ShowFile(PString(path));
  lines.FlushOutput();
  waiter.Read();
  std::filesystem::remove(path);

  // The first line starts from attribute 0; every later one from white.
  std::string expected = "\x1b[1;33mYellow \x1b[36mcyan \x1b[37mwhite\r\n";
  for (int line = 1; line < 300; ++line) expected += "\x1b[33mYellow \x1b[36mcyan \x1b[37mwhite\r\n";
  EXPECT_EQ(waiter.received, expected);
  EXPECT_EQ(watch.asks, 1 + 3 * 300);  // ShowFile's own run, then one a colour code
  // 10,202 bytes: two full blocks of 4 KiB and the rest.
  EXPECT_LE(lines.LineOf(0)->Counters().writeCalls, 3u);
  remote.Done();
  ::unsetenv("TORVIK_COM1");
  ::close(master);
}

}  // namespace
}  // namespace torvik
