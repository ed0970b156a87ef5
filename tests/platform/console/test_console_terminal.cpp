// The terminal console on a real pty and on a pipe: raw mode set and put back
// as it was found, keys decoded, the signal path, and plain bytes without a
// terminal.
#include "platform/console/terminal_console.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/signals.h"

namespace torvik {
namespace {

using namespace std::string_literals;

constexpr int kGenerousMilliseconds = 5000;

class Pty {
 public:
  Pty() {
    if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) {
      ADD_FAILURE() << "openpty: " << std::strerror(errno);
    }
  }
  ~Pty() {
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
  }
  int master() const { return master_; }
  int slave() const { return slave_; }
  void CloseMaster() {
    close(master_);
    master_ = -1;
  }

  termios Modes() const {
    termios t{};
    tcgetattr(slave_, &t);
    return t;
  }
  void Type(std::string_view bytes) const {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // What the terminal received, read until `count` bytes came or nothing more does.
  std::string Received(std::size_t count) const {
    std::string got;
    while (got.size() < count) {
      pollfd watch{master_, POLLIN, 0};
      if (poll(&watch, 1, kGenerousMilliseconds) <= 0) break;
      char block[4096];
      ssize_t n = read(master_, block, sizeof block);
      if (n <= 0) break;
      got.append(block, static_cast<std::size_t>(n));
    }
    return got;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
};

bool SameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// Waits (in poll, never spinning) until the console has a key, under a generous limit.
bool AwaitKey(TerminalConsole& console) {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kGenerousMilliseconds);
  while (!console.KeyWaiting()) {
    if (std::chrono::steady_clock::now() > until) return false;
    pollfd watch{console.KeyboardDescriptor(), POLLIN, 0};
    poll(&watch, 1, 10);
  }
  return true;
}

TEST(TerminalConsole, RawModeWhileItLivesAndTheModesAsFoundAfter) {
  Pty pty;
  termios found = pty.Modes();
  {
    TerminalConsole console(TerminalOptions{.readKeys = true, .inputFd = pty.slave(), .outputFd = pty.slave()});
    EXPECT_TRUE(console.ReadsKeys());
    EXPECT_EQ(console.KeyboardDescriptor(), pty.slave());
    termios raw = pty.Modes();
    EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    EXPECT_EQ(raw.c_iflag & (IXON | ICRNL), 0u);
    EXPECT_EQ(raw.c_cc[VMIN], 0);
    EXPECT_EQ(raw.c_cc[VTIME], 0);
    EXPECT_EQ(raw.c_oflag, found.c_oflag);  // output processing untouched
  }
  EXPECT_TRUE(SameModes(pty.Modes(), found));
}

TEST(TerminalConsole, AViewerThatReadsNoKeysNeverTouchesTheModes) {
  Pty pty;
  termios found = pty.Modes();
  TerminalConsole console(TerminalOptions{.readKeys = false, .inputFd = pty.slave(), .outputFd = pty.slave()});
  EXPECT_TRUE(SameModes(pty.Modes(), found));
  pty.Type("x");
  EXPECT_FALSE(console.KeyWaiting());
  EXPECT_EQ(console.KeyboardDescriptor(), -1);
}

TEST(TerminalConsole, KeysFromThePtyArriveAsPcKeys) {
  Pty pty;
  TerminalConsole console(TerminalOptions{.readKeys = true, .inputFd = pty.slave(), .outputFd = pty.slave()});
  // CR stays CR (no ICRNL), Ctrl-C is a key (no ISIG), DEL is Backspace.
  pty.Type("\x1b[Dq\r\x03\x7f");
  ASSERT_TRUE(AwaitKey(console));
  std::string keys;
  while (console.KeyWaiting()) keys.push_back(static_cast<char>(console.ReadKeyByte()));
  EXPECT_EQ(keys, "\0\x4bq\r\x03\b"s);
}

TEST(TerminalConsole, ALoneEscArrivesOnceItsWaitIsOver) {
  Pty pty;
  TerminalConsole console(TerminalOptions{.readKeys = true, .inputFd = pty.slave(), .outputFd = pty.slave()});
  pty.Type("\x1b");
  ASSERT_TRUE(AwaitKey(console));
  EXPECT_EQ(console.ReadKeyByte(), 27);
  EXPECT_FALSE(console.KeyWaiting());
}

TEST(TerminalConsole, AHungUpTerminalIsNoLongerWatched) {
  Pty pty;
  TerminalConsole console(TerminalOptions{.readKeys = true, .inputFd = pty.slave(), .outputFd = -1});
  EXPECT_FALSE(console.KeyboardEnded());
  pty.CloseMaster();
  EXPECT_FALSE(console.KeyWaiting());
  EXPECT_EQ(console.KeyboardDescriptor(), -1);
  EXPECT_TRUE(console.KeyboardEnded());
}

TEST(TerminalConsole, OnAPtyTheModelIsMirroredWithGlyphsAndLeftAsFound) {
  Pty pty;
  termios modes = pty.Modes();
  modes.c_oflag &= ~static_cast<tcflag_t>(OPOST);  // the bytes exactly as sent
  tcsetattr(pty.slave(), TCSANOW, &modes);
  {
    TerminalConsole console(TerminalOptions{
        .readKeys = false, .inputFd = pty.slave(), .outputFd = pty.slave(), .charset = TerminalCharset::Utf8});
    EXPECT_FALSE(console.PlainOutput());
    console.SetAttribute(0x1F);
    console.PutText("\xc9\xcd\x1b[2J");
    console.Flush();
    const std::string shown = "\x1b[0;97;44m╔═←[2J";
    EXPECT_EQ(pty.Received(shown.size()), shown);
  }
  const std::string atExit = "\x1b[0m\r\n";
  EXPECT_EQ(pty.Received(atExit.size()), atExit);
}

TEST(TerminalConsole, WithoutATerminalEveryPutByteGoesOutInPlainText) {
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  std::string all;
  for (int round = 0; round < 100; ++round) {
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  }
  {
    TerminalConsole console(TerminalOptions{
        .readKeys = true, .inputFd = pipeFds[0], .outputFd = pipeFds[1], .charset = TerminalCharset::EightBit});
    EXPECT_FALSE(console.ReadsKeys());  // a pipe is no keyboard
    EXPECT_FALSE(console.KeyWaiting());
    EXPECT_TRUE(console.KeyboardEnded());  // no key can ever come from it
    EXPECT_TRUE(console.PlainOutput());
    console.SetAttribute(0x4E);
    console.ClearWindow();
    console.SetWindow({1, 1, 80, 24});
    console.MoveCursor(10, 10);
    // More than one write's worth: the console must not lose what it flushes early.
    console.PutText(all.substr(0, 1000));
    console.Flush();
    console.PutText(all.substr(1000));
  }
  close(pipeFds[1]);
  std::string got;
  char block[4096];
  ssize_t n;
  while ((n = read(pipeFds[0], block, sizeof block)) > 0) got.append(block, static_cast<std::size_t>(n));
  close(pipeFds[0]);
  EXPECT_EQ(got.size(), all.size());
  std::string plain = all;
  for (char& c : plain) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 || byte == 0x7F) && byte != 0x07 && byte != 0x08 && byte != 0x0A && byte != 0x0D) c = '?';
  }
  EXPECT_TRUE(got == plain);
}

// Plain text for a pipe or a file: a line ends in LF, and in a UTF-8 locale
// the banner's 0xE1 and the box drawing are characters, not stray bytes.
TEST(TerminalConsole, WithoutATerminalLinesEndInLineFeedAndGlyphsFollowTheLocale) {
  const struct {
    TerminalCharset charset;
    std::string out;
  } cases[] = {
      {TerminalCharset::Utf8, "TORVIK v1.0\xC3\x9F, \xE2\x95\x94\xE2\x95\x90\n?\ra\nb\n\r"},
      {TerminalCharset::EightBit, "TORVIK v1.0\xE1, \xC9\xCD\n?\ra\nb\n\r"},
  };
  for (const auto& c : cases) {
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    {
      TerminalConsole console(TerminalOptions{.outputFd = pipeFds[1], .charset = c.charset});
      console.PutText("TORVIK v1.0\xE1, \xC9\xCD\r\n");
      console.PutGlyph('\r');
      console.PutText("\ra\r\n");
      console.Flush();  // a CR held at a flush still meets its LF
      console.PutText("b\r");
      console.Flush();
      console.PutText("\n\r");
    }
    close(pipeFds[1]);
    std::string got;
    char block[256];
    ssize_t n;
    while ((n = read(pipeFds[0], block, sizeof block)) > 0) got.append(block, static_cast<std::size_t>(n));
    close(pipeFds[0]);
    EXPECT_EQ(got, c.out);
  }
}

// Waits for a child to end, under a generous limit; kills it when it does not.
bool ChildEnds(pid_t child, int& status) {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kGenerousMilliseconds);
  while (waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > until) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      return false;
    }
    poll(nullptr, 0, 10);
  }
  return true;
}

// The console's output a pipe that nobody reads: a signal must still let the
// program go on to its end, whether it came before the write or during it.
TEST(TerminalConsole, AScreenThatTakesNothingHoldsNoSignalledEnd) {
  for (bool signalFirst : {true, false}) {
    SCOPED_TRACE(signalFirst ? "signal before the write" : "signal during the write");
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      InstallSignalFlags();
      if (signalFirst) raise(SIGTERM);
      {
        TerminalConsole console(TerminalOptions{.inputFd = pipeFds[0], .outputFd = pipeFds[1]});
        if (write(ready[1], "r", 1) != 1) _exit(4);
        console.PutText(std::string(256 * 1024, 'x'));  // far more than the pipe holds
        console.Flush();
      }
      _exit(PendingSignal() == SIGTERM ? 0 : 5);
    }
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    if (!signalFirst) {
      // The pipe full: the child waits for room that never comes.
      auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kGenerousMilliseconds);
      int queued = 0;
      while (ioctl(pipeFds[0], FIONREAD, &queued) == 0 && queued < fcntl(pipeFds[0], F_GETPIPE_SZ) &&
             std::chrono::steady_clock::now() < until) {
        poll(nullptr, 0, 10);
      }
      kill(child, SIGTERM);
    }
    int status = 0;
    ASSERT_TRUE(ChildEnds(child, status)) << "the console still waits for room";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    for (int fd : {pipeFds[0], pipeFds[1], ready[0], ready[1]}) close(fd);
  }
}

TEST(TerminalConsole, TheLocalesCharacterSetChoosesUtf8Glyphs) {
  struct Case {
    const char* lcAll;
    bool utf8;
  };
  const char* saved = std::getenv("LC_ALL");
  std::string keep = saved != nullptr ? saved : "";
  for (Case c : {Case{"C", false}, Case{"POSIX", false}, Case{"C.UTF-8", true},
                 Case{"xx_YY.UTF-8", true},  // named but not installed
                 Case{"xx_YY.ISO-8859-1", false}}) {
    setenv("LC_ALL", c.lcAll, 1);
    EXPECT_EQ(LocaleIsUtf8(), c.utf8) << c.lcAll;
  }
  if (saved != nullptr) {
    setenv("LC_ALL", keep.c_str(), 1);
  } else {
    unsetenv("LC_ALL");
  }
}

TEST(Signals, FlagsTheFirstSignalAndDoesNotRestartSleeps) {
  InstallSignalFlags();
  ClearPendingSignal();
  EXPECT_EQ(PendingSignal(), 0);
  raise(SIGHUP);
  raise(SIGINT);
  EXPECT_EQ(PendingSignal(), SIGHUP);
  ClearPendingSignal();
  struct sigaction installed {};
  for (int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
    sigaction(signalNumber, nullptr, &installed);
    EXPECT_EQ(installed.sa_flags & SA_RESTART, 0) << signalNumber;
  }
}

TEST(Signals, ASignalEndsTheRunByUnwindingAndTheModesComeBack) {
  Pty pty;
  termios found = pty.Modes();
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // A program's life in small: the console, a wait in poll() on the keyboard
    // until a signal comes, then the return that unwinds the console.
    InstallSignalFlags();
    int code = 3;
    {
      TerminalConsole console(TerminalOptions{.readKeys = true, .inputFd = pty.slave(), .outputFd = pty.slave()});
      if (write(ready[1], "r", 1) != 1) _exit(4);
      while (PendingSignal() == 0) {
        pollfd watch{console.KeyboardDescriptor(), POLLIN, 0};
        poll(&watch, 1, kGenerousMilliseconds);
        console.KeyWaiting();
      }
      code = PendingSignal() == SIGTERM ? 0 : 5;
    }
    _exit(code);
  }
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  EXPECT_FALSE(SameModes(pty.Modes(), found));
  kill(child, SIGTERM);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(SameModes(pty.Modes(), found));
  close(ready[0]);
  close(ready[1]);
}

}  // namespace
}  // namespace torvik
