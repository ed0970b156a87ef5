// trkcheck as a sysop runs it before going live: the built program in a
// board's directory, its lines and its exit code, with the screens compiled
// by the built txt2scr in between, and the line of a port opened for real:
// a device, and a network port of the built modemsim, free or held.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/modemsim_process.h"
#include "e2e/test_tools_run.h"

namespace torvik::tools_e2e {
namespace {

const char* const kScreens[] = {"INTRO", "DENY", "DUPE", "PASSCODE", "READY", "PASS", "FAIL"};
constexpr char kReady[] = "ok    ready for callers (0 failures, 0 warnings)\n";

// A 460-byte user record with its name at the front.
std::string Record(const std::string& name) {
  std::string bytes(460, '\0');
  bytes.replace(0, name.size(), name);
  return bytes;
}

// The board of a sysop about to go live: the screens still in the notation.
class BoardDirectory : public ::testing::Test {
 protected:
  BoardDirectory() {
    dir_.Write("torvik.cfg", "LOCAL_AREA 613\r\nMAX_DIR max/\r\nTRK_DIR max/torvik/\r\n");
    dir_.Write("max/LASTUS01.BBS", Record("Pat Caller"));
    dir_.Write("max/USER.BBS", Record("Pat Caller") + Record("Ann"));
    for (const char* screen : kScreens) dir_.Write(std::string("max/torvik/") + screen + ".TXT", "~14~Hello\r\n");
    dir_.Write("max/torvik/TRNSLATE.CFG", "-555- -556-\r\n");
    dir_.Write("max/torvik/TOLL.CFG", "1-900\r\n");
  }
  ~BoardDirectory() override { ::unsetenv("TORVIK_COM1"); }

  ToolRun Check(std::vector<std::string> extra = {}) {
    std::vector<std::string> arguments{"-Ctorvik.cfg", "-N1"};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return RunTool("trkcheck", arguments, dir_.path());
  }

  TempDirectory dir_;
};

TEST_F(BoardDirectory, NamesTheUncompiledScreensThenPassesOnceTheyAreCompiled) {
  ToolRun before = Check();
  EXPECT_EQ(before.exitCode, 1) << before.output;
  EXPECT_NE(before.output.find("FAIL  screen INTRO " + dir_.path() + "/max/torvik/INTRO.SCR: missing; " + dir_.path() +
                               "/max/torvik/INTRO.TXT is there: did you run txt2scr?\n"),
            std::string::npos)
      << before.output;
  EXPECT_NE(before.output.find("FAIL  not ready (6 failures, 1 warning): mend every FAIL line before going live\n"),
            std::string::npos)
      << before.output;

  ASSERT_EQ(RunTool("txt2scr", {"*"}, dir_.path() + "/max/torvik").exitCode, 0);
  ToolRun after = Check();
  EXPECT_EQ(after.exitCode, 0) << after.output;
  EXPECT_TRUE(after.output.starts_with("info  checked with the rights of ")) << after.output;
  EXPECT_NE(after.output.find(": run trkcheck as the user the board runs torvik as\n"
                              "ok    switches: no port, no rate, node 1\n"
                              "ok    configuration " +
                              dir_.path() + "/torvik.cfg\n"),
            std::string::npos)
      << after.output;
  EXPECT_NE(after.output.find("ok    screen INTRO " + dir_.path() + "/max/torvik/INTRO.SCR: 9 bytes, 1 colour code\n"),
            std::string::npos)
      << after.output;
  EXPECT_NE(after.output.find("ok    log " + dir_.path() + "/TORV01.LOG: not there yet"), std::string::npos)
      << after.output;
  EXPECT_TRUE(after.output.ends_with(std::string("info  line: not checked (give -P with the port the board passes "
                                                 "to torvik)\n") +
                                     kReady))
      << after.output;
  EXPECT_FALSE(dir_.Exists("TORV01.LOG"));
  EXPECT_FALSE(dir_.Exists("max/torvik/UNWANTED.CFG"));
}

// The faults a sysop's editor or a slip leave in the board's files: the drop
// file that is USER.BBS, a list saved in UTF-8 with a byte-order mark and a
// no-break space, an unwanted list whose last line a full disk cut short.
TEST_F(BoardDirectory, NamesTheFilesThatARunWouldMisread) {
  ASSERT_EQ(RunTool("txt2scr", {"*"}, dir_.path() + "/max/torvik").exitCode, 0);
  std::filesystem::remove(dir_ / "max/LASTUS01.BBS");
  std::filesystem::create_symlink("USER.BBS", dir_ / "max/LASTUS01.BBS");
  dir_.Write("max/torvik/TOLL.CFG",
             "\xEF\xBB\xBF"
             "1-900\r\n1-416-\xC2\xA0\r\n");
  dir_.Write("max/torvik/UNWANTED.CFG", "1-613-555-0000   ; 01/02 10:00:00Someone\r\n1-");
  ToolRun run = Check();
  EXPECT_EQ(run.exitCode, 1) << run.output;
  const std::string max = dir_.path() + "/max/";
  const std::string trk = max + "torvik/";
  for (const std::string& line :
       {"FAIL  drop file " + max + "LASTUS01.BBS: the same file as the user file " + max +
            "USER.BBS: a run ends with "
            "\"Unable to use max/LASTUS01.BBS as the drop file: it is the user file max/USER.BBS\"\n",
        "WARN  toll list " + trk +
            "TOLL.CFG line 2: \"1-416-\xC2\xA0\" holds the byte 0xC2, which no number does: "
            "it never matches\n",
        "ok    toll list " + trk + "TOLL.CFG: 2 entries\n",
        "WARN  unwanted list " + trk +
            "UNWANTED.CFG line 2: \"1-\" has no line end: read as a line that a write cut "
            "short, and not used (end it with a line end if it is meant)\n",
        "ok    unwanted list " + trk + "UNWANTED.CFG: 1 entry, opens for appending\n",
        std::string("FAIL  not ready (1 failure, 2 warnings): mend every FAIL line before going live\n")}) {
    EXPECT_NE(run.output.find(line), std::string::npos) << line << run.output;
  }
  EXPECT_EQ(dir_.Read("max/USER.BBS"), Record("Pat Caller") + Record("Ann"));
}

TEST_F(BoardDirectory, OpensTheLineOfThePort) {
  ASSERT_EQ(RunTool("txt2scr", {"*"}, dir_.path() + "/max/torvik").exitCode, 0);

  ::setenv("TORVIK_COM1", (dir_.path() + "/no-such-tty").c_str(), 1);
  ToolRun missing = Check({"-P1", "-B38400"});
  EXPECT_EQ(missing.exitCode, 1) << missing.output;
  EXPECT_NE(missing.output.find("FAIL  line 1: does not open: Fossil driver not responding! (TORVIK_COM1=" +
                                dir_.path() + "/no-such-tty: "),
            std::string::npos)
      << missing.output;

  // A pty stands in for the modem line: a terminal without modem lines.
  int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  const std::string slave = ::ptsname(master);
  ::setenv("TORVIK_COM1", slave.c_str(), 1);
  ToolRun pty = Check({"-P1", "-B38400"});
  ::close(master);
  EXPECT_EQ(pty.exitCode, 0) << pty.output;
  EXPECT_NE(pty.output.find("info  line 1: TORVIK_COM1=" + slave +
                            "\nok    line 1: opens\n"
                            "WARN  line 1: no modem lines (a pty): carrier read as present; the hang-up cannot be "
                            "seen, so a call-back on this line cannot be proven"),
            std::string::npos)
      << pty.output;
}

TEST_F(BoardDirectory, NamesANetworkPortThatAnotherClientHolds) {
  ASSERT_EQ(RunTool("txt2scr", {"*"}, dir_.path() + "/max/torvik").exitCode, 0);
  e2e::ModemsimProcess modemsim({"--caller", "none", "--start", "idle"});
  const std::string url = modemsim.Url();
  ASSERT_NE(url, "rfc2217://127.0.0.1:0") << modemsim.Output();
  ::setenv("TORVIK_COM1", url.c_str(), 1);
  const std::string named = "info  line 1: TORVIK_COM1=" + url + "\n";

  {
    // Another node, or an earlier run that did not finish, on the port.
    e2e::RawClient other(modemsim.ModemPort());
    ASSERT_TRUE(other.Connected());
    ASSERT_TRUE(modemsim.WaitFor("a client is on the modem port")) << modemsim.Output();
    ToolRun held = Check({"-P1", "-B38400"});
    EXPECT_EQ(held.exitCode, 1) << held.output;
    EXPECT_NE(held.output.find(named + "FAIL  line 1: the server closed the connection at once: "
                                       "\"Port already in use\" (another client holds the port?)\n"),
              std::string::npos)
        << held.output;
    EXPECT_EQ(held.output.find("line 1: opens"), std::string::npos) << held.output;
    EXPECT_TRUE(modemsim.WaitFor("a second client on the modem port is turned away")) << modemsim.Output();
  }

  ASSERT_TRUE(modemsim.WaitFor("the client has left the modem port")) << modemsim.Output();
  ToolRun free = Check({"-P1", "-B38400"});
  EXPECT_EQ(free.exitCode, 0) << free.output;
  EXPECT_NE(free.output.find(named + "ok    line 1: opens\n"
                                     "ok    line 1: carrier absent: no call now, as a modem set to AT&C1 reports it "
                                     "(the server reports it)\n"),
            std::string::npos)
      << free.output;

  // The same port named as a line without carrier detect.
  ::setenv("TORVIK_COM1", (url + ",local").c_str(), 1);
  ToolRun local = Check({"-P1", "-B38400"});
  EXPECT_EQ(local.exitCode, 0) << local.output;
  EXPECT_NE(local.output.find("ok    line 1: opens\nWARN  line 1: no carrier detect (,local): carrier read as present "
                              "while the line is there; the hang-up cannot be seen"),
            std::string::npos)
      << local.output;
}

// A server that never sends a modem-state notification (some terminal
// servers do not): its carrier says nothing, and torvik takes the port for a
// line without carrier detect.
TEST_F(BoardDirectory, SaysWhenTheServerNeverReportsTheCarrier) {
  ASSERT_EQ(RunTool("txt2scr", {"*"}, dir_.path() + "/max/torvik").exitCode, 0);
  e2e::ModemsimProcess modemsim({"--caller", "none", "--start", "idle", "--server", "mute"});
  const std::string url = modemsim.Url();
  ASSERT_NE(url, "rfc2217://127.0.0.1:0") << modemsim.Output();
  ::setenv("TORVIK_COM1", url.c_str(), 1);
  ToolRun mute = Check({"-P1", "-B38400"});
  EXPECT_EQ(mute.exitCode, 0) << mute.output;
  EXPECT_NE(mute.output.find("ok    line 1: opens\nWARN  line 1: the server has not reported the carrier (no "
                             "modem-state notification within 2 s), and torvik takes the port for a line without "
                             "carrier detect; the hang-up cannot be seen"),
            std::string::npos)
      << mute.output;
}

}  // namespace
}  // namespace torvik::tools_e2e
