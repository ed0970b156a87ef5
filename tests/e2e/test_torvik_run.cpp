// torvik's runs: refusals at the local console and of an already verified
// caller, a remote dialogue over a pty line up to the hang-up prompt, the
// log, the drop file handed back, node file names and signals.
#include <gtest/gtest.h>

#include <csignal>
#include <regex>
#include <string>

#include "test_tools_run.h"
#include "test_torvik_process.h"

namespace torvik::e2e {
namespace {

// Runs the built torvik in a fresh board tree and judges it from outside: by the text it shows,
// its exit code, its log and the drop file it leaves. A test writes the configuration and user
// record first, starts the program, waits for a prompt before it sends a key or a signal, and
// reads the log only after the run has ended, since the Close line comes last. The patterns joined
// from this stamp are matched against the whole log, so a missing, extra or misplaced line fails.
const std::string kStamp =
    R"(\+ [0-3][0-9] (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [0-2][0-9]:[0-5][0-9]:[0-5][0-9] TRK  )";
// Once this text is out the refusal has been shown and the program is waiting for a key, so the
// tests can send one, or a signal, without racing its start.
constexpr std::string_view kReturnPrompt = "Press ENTER to return to system ... ";

TEST(TorvikRun, LocalStartIsRefusedAndTheRecordHandedBackByteForByte) {
  BoardTree board;
  board.WriteConfig();
  const std::string record = UserRecordBytes({});
  board.Write("max/lastuser.bbs", record);
  TorvikProcess torvik(board.root(), {});
  ASSERT_TRUE(torvik.WaitFor(kReturnPrompt)) << torvik.Output();
  EXPECT_NE(torvik.Output().find("Maximus-CBCS v3.00 Call Back Verifier"), std::string::npos);
  EXPECT_NE(torvik.Output().find("Verification denied from a local console."), std::string::npos);
  // The stray x shows that a key other than Enter doesn't upset the prompt; the Enter after it
  // ends the run.
  torvik.Send("x\r");
  EXPECT_EQ(torvik.WaitExit(), 1);
  const std::regex log("^" + kStamp + "Open TORVIK v1\\.0\xE1, Pat Caller \\(Priv 10\\)\r\n" + kStamp +
                       "Denied verification: Local console\\.\r\n" + kStamp +
                       "Close TORVIK v1\\.0\xE1, Pat Caller \\(Priv 10\\)\r\n\r\n$");
  EXPECT_TRUE(std::regex_match(board.Read("TORVIK.LOG"), log)) << board.Read("TORVIK.LOG");
  EXPECT_EQ(board.Read("max/lastuser.bbs"), record);
}

TEST(TorvikRun, WithoutATerminalTheOutputIsTheDialogueAndTheEndedKeyboardAnswers) {
  BoardTree board;
  board.WriteConfig();
  board.Write("max/lastuser.bbs", UserRecordBytes({.name = "Pat Caller", .minutes = 30}));
  // Standard input at end of file from the start, standard output a pipe:
  // plain text, lines ending in LF, the code page's bytes as the locale reads
  // them (0xE1 as itself in "C", as U+00DF in UTF-8).
  const struct {
    // The locale goes to the run as LC_ALL; beta is what standard output must then carry for the
    // code page's 0xE1: the byte itself, or the two UTF-8 bytes C3 9F.
    std::string locale;
    std::string beta;
  } cases[] = {{"C", "\xE1"}, {"C.UTF-8", "\xC3\x9F"}};
  // Both runs share one board, so the second adds to the first one's log.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.locale);
    const tools_e2e::ToolRun run =
        tools_e2e::RunTool("torvik", {}, board.root(), {.environment = {"LC_ALL=" + c.locale}});
    EXPECT_EQ(run.exitCode, 1) << run.output;
    // No status line each second: the text as the dialogue wrote it, and the
    // prompt answered with Enter at once instead of after the caller's 30 minutes.
    EXPECT_EQ(run.output, "TORVIK v1.0" + c.beta + ", Copyright 2026 The TORVIK Project\n" + "TORVIK v1.0" + c.beta +
                              ", Maximus-CBCS v3.00 Call Back Verifier\n"
                              "Copyright 2026 The TORVIK Project\n"
                              "\n"
                              "Verification denied from a local console.\n"
                              "\n"
                              "Press ENTER to return to system ... \n");
  }
  // The log is the board's file: in the code page, CR LF, whatever the locale.
  EXPECT_NE(board.Read("TORVIK.LOG").find("TORVIK v1.0\xE1, Pat Caller (Priv 10)\r\n"), std::string::npos);
}

// The caller is both at the local console and already verified (Priv 30), so two refusals could
// apply. Only the first may appear, on the screen and in the log.
TEST(TorvikRun, AlreadyVerifiedIsRefusedFirstAndASecondCallAppends) {
  BoardTree board;
  board.WriteConfig();
  board.Write("TORVIK.LOG", "earlier call\r\n\r\n");
  board.Write("max/lastuser.bbs", UserRecordBytes({.priv = 30}));
  TorvikProcess torvik(board.root(), {});
  ASSERT_TRUE(torvik.WaitFor(kReturnPrompt)) << torvik.Output();
  EXPECT_NE(torvik.Output().find("You already have verified access."), std::string::npos);
  EXPECT_EQ(torvik.Output().find("local console"), std::string::npos);
  torvik.Send("\r");
  EXPECT_EQ(torvik.WaitExit(), 1);
  // The earlier text must still stand at the head of the log. As [^\r]* can't cross a line end,
  // each Open and Close pattern stays within its own line.
  const std::regex log("^earlier call\r\n\r\n" + kStamp + "Open [^\r]*\\(Priv 30\\)\r\n" + kStamp +
                       "Denied verification: Already verified\\.\r\n" + kStamp + "Close [^\r]*\r\n\r\n$");
  EXPECT_TRUE(std::regex_match(board.Read("TORVIK.LOG"), log)) << board.Read("TORVIK.LOG");
}

// The board is declared first, then the line, then the process. Destruction runs the other way, so
// a failed assertion kills torvik before its line closes and its directory is removed.
TEST(TorvikRun, EligibleCallerOverARemoteLineGoesThroughTheDialogue) {
  BoardTree board;
  board.WriteConfig();
  board.Write("max/torvik/TRNSLATE.CFG", "");
  board.Write("max/torvik/TOLL.CFG", "");
  const std::string record = UserRecordBytes({.emulation = 1});
  board.Write("max/lastuser.bbs", record);
  ModemPty line;
  TorvikProcess torvik(board.root(), {"-P1", "-B38400"}, {{"TORVIK_COM1", line.SlaveName()}});
  // The caller's ANSI terminal is cleared, then gets the title in colour.
  const std::string title =
      "\x1B[2J"
      "\x1B[1;37mTORVIK v1.0\xE1, "
      "\x1B[33mMaximus-CBCS v3.00 Call Back Verifier\r\n"
      "\x1B[32mCopyright 2026 The TORVIK Project\r\n"
      "\r\n";
  ASSERT_TRUE(line.WaitFor(title)) << line.Received();
  // Searching backwards from position 0 can match only there, so this holds only if nothing
  // reached the caller before the title.
  EXPECT_EQ(line.Received().rfind(title, 0), 0u);

  const std::string_view kContinue = "Press ENTER to continue, or ESC to abort ... ";
  ASSERT_TRUE(line.WaitFor("Enter your telephone number: ")) << line.Received();
  line.Send("\r");  // the number the board holds
  ASSERT_TRUE(line.WaitFor(kContinue)) << line.Received();
  EXPECT_NE(line.Received().find("Number to be dialed: \x1B[37m1-613-555-1234"), std::string::npos);
  // The same prompt comes twice. Later waits search from this position, otherwise the first
  // showing would satisfy them at once and the next key would go out too early.
  const std::size_t shown = line.Received().size();
  line.Send("\r");
  ASSERT_TRUE(line.WaitFor(shown, kContinue)) << line.Received();
  std::smatch code;
  // The match results keep iterators into the searched string, and code is read again further
  // down. This named copy outlives those uses, while the line's own buffer may move as it grows.
  const std::string received = line.Received().substr(shown);
  // The loose .* on both sides of the digits lets colour sequences pass; a dot doesn't match CR or
  // LF, so the match stays on one line.
  ASSERT_TRUE(std::regex_search(received, code, std::regex("Write this number down: .*> .*([0-9]{4}).* <")))
      << received;
  line.Send("\r");
  ASSERT_TRUE(line.WaitFor(shown, "Enter your verification number: ")) << line.Received();
  line.Send(code[1].str() + "\r");
  ASSERT_TRUE(line.WaitFor("Press ENTER to hang up, or ESC to abort ... ")) << line.Received();
  EXPECT_NE(line.Received().find("TRK will make \x1B[37m3\x1B[33m attempts to reconnect."), std::string::npos);
  line.Send("\x1B");
  EXPECT_EQ(torvik.WaitExit(), 1) << torvik.Output();
  // The process is gone, but its last output can still be read, because ModemPty keeps the slave
  // side open.
  EXPECT_TRUE(line.WaitFor("abort.\r\n")) << line.Received();

  const std::string log = board.Read("TORVIK.LOG");
  const std::regex lines("^" + kStamp + "Open [^\r]*\r\n" + kStamp + "User supplied number: 613-555-1234\r\n" + kStamp +
                         "Number translated: 1-613-555-1234\r\n" + kStamp + "Accepted number\\.\r\n" + kStamp +
                         "Password generated\\.\r\n" + kStamp + "User supplied password\\.\r\n" + kStamp +
                         "User aborted verification\\.\r\n" + kStamp + "Close [^\r]*\r\n\r\n$");
  EXPECT_TRUE(std::regex_match(log, lines)) << log;
  // The log says that a password was generated, but must not give its digits.
  EXPECT_EQ(log.find(code[1].str()), std::string::npos);
  EXPECT_EQ(board.Read("max/lastuser.bbs"), record);
}

// Node 10 is 0A in hexadecimal, and those two characters replace the last two of each base name:
// lastuser gives LASTUS0A, TORVIK gives TORV0A. The plain lastuser.bbs is a decoy whose name would
// show in the log if it were read.
TEST(TorvikRun, NodeNumberNamesTheDropFileAndTheLog) {
  BoardTree board;
  board.WriteConfig("DROPFILE lastuser\r\n");
  board.Write("max/lastuser.bbs", UserRecordBytes({.name = "Wrong Node"}));
  board.Write("max/LASTUS0A.BBS", UserRecordBytes({.name = "Node Ten"}));
  TorvikProcess torvik(board.root(), {"-n10"});
  ASSERT_TRUE(torvik.WaitFor(kReturnPrompt)) << torvik.Output();
  torvik.Send("\r");
  EXPECT_EQ(torvik.WaitExit(), 1);
  EXPECT_FALSE(board.Exists("TORVIK.LOG"));
  EXPECT_NE(board.Read("TORV0A.LOG").find("Open TORVIK v1.0\xE1, Node Ten (Priv 10)"), std::string::npos);
}

TEST(TorvikRun, SignalsEndTheRunThroughDone) {
  struct SignalCase {
    int signal;
    std::string logged;
  };
  const SignalCase cases[] = {
      {SIGTERM, "Ended by signal SIGTERM."}, {SIGINT, "Ended by signal SIGINT."}, {SIGHUP, "Carrier lost."}};
  // Each case gets its own board, because the log is appended to and the pattern expects just one
  // run.
  for (const SignalCase& c : cases) {
    SCOPED_TRACE(c.logged);
    BoardTree board;
    board.WriteConfig();
    const std::string record = UserRecordBytes({});
    board.Write("max/lastuser.bbs", record);
    TorvikProcess torvik(board.root(), {});
    ASSERT_TRUE(torvik.WaitFor(kReturnPrompt)) << torvik.Output();
    torvik.Signal(c.signal);
    // WaitExit gives -1 for a process killed by a signal, so 1 shows that torvik caught it and
    // exited by itself.
    EXPECT_EQ(torvik.WaitExit(), 1) << torvik.Output();
    // The logged text is plain, so its full stop is escaped before it joins the pattern: "Carrier
    // lost." becomes "Carrier lost\.".
    const std::regex log("^" + kStamp + "Open [^\r]*\r\n" + kStamp + "Denied verification: Local console\\.\r\n" +
                         kStamp + std::regex_replace(c.logged, std::regex("\\."), "\\.") + "\r\n" + kStamp +
                         "Close [^\r]*\r\n\r\n$");
    EXPECT_TRUE(std::regex_match(board.Read("TORVIK.LOG"), log)) << board.Read("TORVIK.LOG");
    EXPECT_EQ(board.Read("max/lastuser.bbs"), record);
  }
}

}  // namespace
}  // namespace torvik::e2e
