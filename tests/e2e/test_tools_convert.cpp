// txt2scr and scr2txt as a sysop runs them: built programs, a temporary
// directory, the progress lines and exit codes, and the bytes of every file.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/test_tools_run.h"

namespace torvik::tools_e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// The absolute DOS spelling of a host directory: drive, backslashes.
std::string DosSpelling(const std::string& hostPath) {
  // The host path has to be absolute: "/tmp/x" becomes "C:\tmp\x", while a relative "x" would
  // become "C:x", which in DOS means the current directory of the drive.
  std::string dos = "C:" + hostPath;
  for (char& c : dos) {
    if (c == '/') c = '\\';
  }
  return dos;
}

// Googletest builds a new fixture object for each test, so each starts with its own directory and
// files from one test cannot match another's wildcards.
class ConvertersTest : public ::testing::Test {
 protected:
  TempDirectory dir_;
};

TEST_F(ConvertersTest, AWrongParameterCountGivesTheUsageLine) {
  dir_.Write("A.TXT", "a\r\n");
  for (const char* program : {"txt2scr", "scr2txt"}) {
    // No argument and two arguments lie on either side of the one that the converters take. In the
    // second list "A" does name a source that exists, so the missing A.SCR at the end shows that
    // nothing was converted before the refusal.
    for (const auto& arguments : {std::vector<std::string>{}, std::vector<std::string>{"A", "B"}}) {
      ToolRun run = RunTool(program, arguments, dir_.path());
      EXPECT_EQ(run.output, "Invalid or missing parameters.\n") << program;
      EXPECT_EQ(run.exitCode, 1) << program;
    }
  }
  EXPECT_FALSE(dir_.Exists("A.SCR"));
}

TEST_F(ConvertersTest, CompilesTheNotationAndListsItBack) {
  // A line for each form of the notation: ~14~ becomes the bytes 0x01 0x0E, a doubled tilde one
  // tilde, and a lone tilde at the end of a line nothing. In "x~12y~z" the y inside the code is
  // dropped and 12 gives 0x0C; in "abc~14 more" the code is never closed, so it takes the rest of
  // the line with it.
  dir_.Write("DEMO.TXT",
             "Hello ~14~World\r\n"
             "a~~b\r\n"
             "abc~\r\n"
             "~\r\n"
             "\r\n"
             "x~12y~z\r\n"
             "abc~14 more\r\n"
             "last line without an end");
  ToolRun compiled = RunTool("txt2scr", {"DEMO"}, dir_.path());
  EXPECT_EQ(compiled.output, "DEMO.TXT ==> DEMO.SCR\n");
  EXPECT_EQ(compiled.exitCode, 0);
  const std::string screen =
      "Hello \x01\x0E"
      "World\r\n"
      "a~b\r\n"
      "abc\r\n"
      "\r\n"
      "\r\n"
      "x\x01\x0C"
      "z\r\n"
      "abc\x01\x0E\r\n"
      "last line without an end\r\n";
  EXPECT_EQ(dir_.Read("DEMO.SCR"), screen);

  // With the source gone, the DEMO.TXT read below can only be the one that scr2txt wrote.
  fs::remove(dir_ / "DEMO.TXT");
  ToolRun listed = RunTool("scr2txt", {"DEMO"}, dir_.path());
  EXPECT_EQ(listed.output, "DEMO.SCR ==> DEMO.TXT\n");
  EXPECT_EQ(listed.exitCode, 0);
  // The listing is the regular spelling, not the source as typed: "x~12y~z" comes back as
  // "x~12~z", and the text that an unclosed code swallowed stays lost.
  EXPECT_EQ(dir_.Read("DEMO.TXT"),
            "Hello ~14~World\r\n"
            "a~~b\r\n"
            "abc\r\n"
            "\r\n"
            "\r\n"
            "x~12~z\r\n"
            "abc~14~\r\n"
            "last line without an end\r\n");
}

TEST_F(ConvertersTest, ConvertsEveryMatchInNameOrderIntoTheArgumentsDirectory) {
  // B is written before A, so the order A, B in the output does not simply follow the order of
  // creation.
  dir_.Write("SCREENS/B.TXT", "~15~b\r\n");
  dir_.Write("SCREENS/A.TXT", "~7~a\r\n");
  dir_.Write("SCREENS/C.SCR", "not a source");
  // From here on come names that the wildcard must pass over: a hidden file, a directory and a
  // FIFO, the last two ending in .TXT. Opening the FIFO to read would wait for a writer.
  dir_.Write("SCREENS/.HIDDEN.TXT", "hidden");
  fs::create_directories(dir_ / "SCREENS/DIR.TXT");
  ASSERT_EQ(mkfifo((dir_ / "SCREENS/PIPE.TXT").c_str(), 0600), 0);
  ToolRun run = RunTool("txt2scr", {"SCREENS\\*.TXT"}, dir_.path());
  // The source is shown by its bare name, the output with the directory as the argument spelled
  // it, backslash included.
  EXPECT_EQ(run.output, "A.TXT ==> SCREENS\\A.SCR\nB.TXT ==> SCREENS\\B.SCR\n");
  EXPECT_EQ(run.exitCode, 0);
  // The literal is split because a hex escape takes every hex digit after it: "\x07a" would be the
  // single byte 0x7A.
  EXPECT_EQ(dir_.Read("SCREENS/A.SCR"),
            "\x01\x07"
            "a\r\n");
  EXPECT_EQ(dir_.Read("SCREENS/B.SCR"),
            "\x01\x0F"
            "b\r\n");
  EXPECT_FALSE(dir_.Exists("SCREENS/.HIDDEN.SCR"));
}

TEST_F(ConvertersTest, TakesADriveAndDirectoryFromAnotherDirectory) {
  dir_.Write("SCREENS/A.TXT", "~14~A\r\n");
  // Writing a file is what makes the directory ELSEWHERE, which the tool then runs in.
  dir_.Write("ELSEWHERE/keep", "");
  std::string screens = DosSpelling(dir_ / "SCREENS") + "\\";
  ToolRun run = RunTool("txt2scr", {screens + "*.TXT"}, dir_ / "ELSEWHERE");
  EXPECT_EQ(run.output, "A.TXT ==> " + screens + "A.SCR\n");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(dir_.Read("SCREENS/A.SCR"),
            "\x01\x0E"
            "A\r\n");
  EXPECT_FALSE(dir_.Exists("ELSEWHERE/A.SCR"));
}

TEST_F(ConvertersTest, NamesFollowTheDosRules) {
  dir_.Write("MY.DIR/ONE.SCR",
             "\x01\x0E"
             "1\r\n");
  dir_.Write("MY.DIR/TWO.SCR", "2\r\n");
  dir_.Write("MY.DIR/THREE.TXT", "not a screen\r\n");
  // The star has no extension, so scr2txt supplies .SCR and leaves THREE.TXT alone; the dot in
  // MY.DIR must not be taken for the start of one.
  ToolRun star = RunTool("scr2txt", {"MY.DIR\\*"}, dir_.path());
  EXPECT_EQ(star.output, "ONE.SCR ==> MY.DIR\\ONE.TXT\nTWO.SCR ==> MY.DIR\\TWO.TXT\n");
  EXPECT_EQ(dir_.Read("MY.DIR/ONE.TXT"), "~14~1\r\n");
  EXPECT_EQ(dir_.Read("MY.DIR/THREE.TXT"), "not a screen\r\n");

  dir_.Write("DEMO", "~1~no extension\r\n");
  dir_.Write("DEMO.TXT", "~2~with one\r\n");
  // A dot at the end asks for a name without extension, so no .TXT is supplied. Attribute 1 in the
  // result shows that DEMO was compiled, and not DEMO.TXT with its attribute 2.
  ToolRun dot = RunTool("txt2scr", {"DEMO."}, dir_.path());
  EXPECT_EQ(dot.output, "DEMO ==> DEMO.SCR\n");
  EXPECT_EQ(dir_.Read("DEMO.SCR"), "\x01\x01no extension\r\n");

  dir_.Write("lower.txt", "~3~\r\n");
  ToolRun caseless = RunTool("txt2scr", {"LOWER"}, dir_.path());
  // The name is matched without regard to case, but the output keeps the found file's spelling and
  // gets the new extension in capitals.
  EXPECT_EQ(caseless.output, "lower.txt ==> lower.SCR\n");
  EXPECT_EQ(dir_.Read("lower.SCR"), "\x01\x03\r\n");

  // The argument is cut to a DOS name: 8 characters of name, 4 of extension.
  dir_.Write("VERYLONG.TXT", "cut\r\n");
  // The dot counts among the four characters of the extension, so ".TXTX" is cut to ".TXT" and
  // "VERYLONGNAME" to "VERYLONG".
  ToolRun cut = RunTool("txt2scr", {"VERYLONGNAME.TXTX"}, dir_.path());
  EXPECT_EQ(cut.output, "VERYLONG.TXT ==> VERYLONG.SCR\n");
}

TEST_F(ConvertersTest, NoMatchIsNoOutputAndSuccess) {
  ToolRun run = RunTool("txt2scr", {"NOTHERE"}, dir_.path());
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(run.exitCode, 0);
  // A directory that does not exist counts as no match too, not as an error.
  ToolRun inMissingDirectory = RunTool("scr2txt", {"MISSING\\*.*"}, dir_.path());
  EXPECT_EQ(inMissingDirectory.output, "");
  EXPECT_EQ(inMissingDirectory.exitCode, 0);
}

TEST_F(ConvertersTest, StopsAtOnceAtAnOutputNameHeldByNoOrdinaryFile) {
  struct Case {
    const char* kind;
    // A plain function pointer, so the lambdas below can capture nothing and get the path as their
    // argument.
    void (*make)(const std::string& path);
  };
  for (const Case& c : {
           Case{"directory", [](const std::string& path) { fs::create_directories(path); }},
           Case{"FIFO",
                [](const std::string& path) { mkfifo(path.c_str(), 0600); }},  // an open would wait for a reader
           Case{"device", [](const std::string& path) { fs::create_symlink("/dev/full", path); }},
       }) {
    // A new directory for each kind, as the outputs and the blocked name of the round before would
    // change the result.
    TempDirectory dir;
    dir.Write("A.TXT", "a\r\n");
    dir.Write("B.TXT", "b\r\n");
    dir.Write("C.TXT", "c\r\n");
    c.make(dir / "B.SCR");
    ToolRun run = RunTool("txt2scr", {"*"}, dir.path());
    EXPECT_FALSE(run.timedOut) << c.kind;
    // The progress line comes before the output is opened, so B has one although it fails. C has
    // none: the first failure ends the run.
    EXPECT_EQ(run.output, "A.TXT ==> A.SCR\nB.TXT ==> B.SCR\nUnable to open B.SCR\n") << c.kind;
    EXPECT_EQ(run.exitCode, 1) << c.kind;
    EXPECT_EQ(dir.Read("A.SCR"), "a\r\n") << c.kind;
    // The full list shows what is absent: no C.SCR and no temporary file, while the thing that
    // held the name B.SCR is still there.
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"A.SCR", "A.TXT", "B.SCR", "B.TXT", "C.TXT"})) << c.kind;
  }
}

TEST_F(ConvertersTest, AFileSizeLimitIsAWriteErrorThatKeepsTheOldOutput) {
  dir_.Write("A.TXT", std::string(10000, 'a') + "\r\n");  // one line, cut at 255
  std::string source;
  // The lines come to 80 + 810 + 9000 = 9890 bytes, well over the limit of 8 * 512 = 4096. A.TXT
  // is larger than that too, but its output is 257 bytes, and the limit counts what is written,
  // not what is read.
  for (int i = 0; i < 1000; ++i) source += "line " + std::to_string(i) + "\r\n";
  dir_.Write("B.TXT", source);
  dir_.Write("B.SCR", "old B\r\n");
  dir_.Write("C.TXT", "c\r\n");
  constexpr int kFourKibibytes = 8;  // in the shell's 512-byte blocks
  ToolRun run = RunTool("txt2scr", {"*.TXT"}, dir_.path(), {.fileSizeBlocks = kFourKibibytes});
  EXPECT_EQ(run.output, "A.TXT ==> A.SCR\nB.TXT ==> B.SCR\nUnable to write B.SCR\n");
  EXPECT_EQ(run.exitCode, 1);
  // By default a write past the limit kills the process with SIGXFSZ; the tool has to see a failed
  // write instead to report it and exit with 1.
  EXPECT_FALSE(run.signalled);
  EXPECT_EQ(dir_.Read("A.SCR"), std::string(255, 'a') + "\r\n");
  EXPECT_EQ(dir_.Read("B.SCR"), "old B\r\n");
  EXPECT_EQ(dir_.Names(), (std::vector<std::string>{"A.SCR", "A.TXT", "B.SCR", "B.TXT", "C.TXT"}));
}

TEST_F(ConvertersTest, ASignalDuringAConversionKeepsTheOldOutput) {
  for (int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
    TempDirectory dir;
    // A terabyte of holes: one line of NULs that no machine reads through
    // before the signal comes, and that takes no room on the disk.
    dir.Write("A.TXT", "");
    fs::resize_file(dir / "A.TXT", std::uintmax_t{1} << 40);
    dir.Write("A.SCR", "old A\r\n");
    // A second source, so that going on to the next file after the signal would show in the output
    // and in the names.
    dir.Write("B.TXT", "b\r\n");
    ToolProcess tool("txt2scr", {"*"}, dir.path());
    ASSERT_TRUE(tool.WaitFor("A.TXT ==> A.SCR\n")) << signalNumber;
    // The temporary output beside A.SCR shows that the conversion is under way.
    auto converting = [&dir] {
      std::vector<std::string> names = dir.Names();
      // The temporary name is the output's with a dot before it and a further part after it, so a
      // prefix is compared.
      return std::any_of(names.begin(), names.end(), [](const std::string& n) { return n.rfind(".A.SCR.", 0) == 0; });
    };
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kGenerousMs);
    while (!converting() && std::chrono::steady_clock::now() < deadline) poll(nullptr, 0, 1);
    ASSERT_TRUE(converting()) << signalNumber;
    tool.Signal(signalNumber);
    ToolRun run = tool.Finish();
    EXPECT_FALSE(run.timedOut) << signalNumber;
    EXPECT_FALSE(run.signalled) << signalNumber;
    // The tool catches the signal, tidies up and exits by itself with the number a shell would
    // report: 130 for SIGINT, 143 for SIGTERM, 129 for SIGHUP.
    EXPECT_EQ(run.exitCode, 128 + signalNumber);
    EXPECT_EQ(run.output, "A.TXT ==> A.SCR\n") << signalNumber;
    EXPECT_EQ(dir.Read("A.SCR"), "old A\r\n") << signalNumber;
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"A.SCR", "A.TXT", "B.TXT"})) << signalNumber;
  }
}

TEST_F(ConvertersTest, NeverReplacesItsInputWithItsOutput) {
  dir_.Write("A.SCR", "old \x01\x0E screen\r\n");
  dir_.Write("A.TXT", "~7~new\r\n");
  dir_.Write("B.SCR",
             "\x01\x0F"
             "kept\r\n");
  // "*.*" finds the screens as well as the sources. A.SCR is skipped as an input, yet is then
  // replaced as the output of A.TXT: what is ruled out is a file written over itself, not an older
  // screen being renewed.
  ToolRun compiled = RunTool("txt2scr", {"*.*"}, dir_.path());
  EXPECT_EQ(compiled.output,
            "A.SCR skipped: output would replace its input.\n"
            "A.TXT ==> A.SCR\n"
            "B.SCR skipped: output would replace its input.\n");
  EXPECT_EQ(compiled.exitCode, 0);
  EXPECT_EQ(dir_.Read("A.SCR"), "\x01\x07new\r\n");
  EXPECT_EQ(dir_.Read("B.SCR"),
            "\x01\x0F"
            "kept\r\n");

  ToolRun listed = RunTool("scr2txt", {"b.*"}, dir_.path());
  EXPECT_EQ(listed.output, "B.SCR ==> B.TXT\n");
  // The same files are matched once more, but now B.TXT from the run before is among them, and its
  // output name would be its own.
  ToolRun again = RunTool("scr2txt", {"B.*"}, dir_.path());
  EXPECT_EQ(again.output, "B.SCR ==> B.TXT\nB.TXT skipped: output would replace its input.\n");
  EXPECT_EQ(dir_.Read("B.TXT"), "~15~kept\r\n");
}

TEST_F(ConvertersTest, LongHostNamesAreCutButNeverOverwriteEachOther) {
  dir_.Write("welcome_screen1.txt", "~1~one\r\n");
  dir_.Write("welcome_screen2.txt", "~2~two\r\n");
  ToolRun run = RunTool("txt2scr", {"*"}, dir_.path());
  // Both names are cut to the eight characters "welcome_", so they want the same output. The first
  // in name order gets it, and the skipped one does not make the exit code an error.
  EXPECT_EQ(run.output,
            "welcome_screen1.txt ==> welcome_.SCR\n"
            "welcome_screen2.txt skipped: welcome_.SCR already holds an earlier file's output.\n");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(dir_.Read("welcome_.SCR"), "\x01\x01one\r\n");
}

TEST_F(ConvertersTest, AFoundNameIsANameNotAPath) {
  // Backslash and colon are ordinary characters in a Linux file name. Taken as DOS separators,
  // they would send the output to a directory "a" or a drive "x:".
  dir_.Write("a\\b.txt", "~1~backslash\r\n");
  dir_.Write("x:y.txt", "~2~colon\r\n");
  dir_.Write("z.txt", "~3~plain\r\n");
  ToolRun run = RunTool("txt2scr", {"*"}, dir_.path());
  EXPECT_EQ(run.output, "a\\b.txt ==> a\\b.SCR\nx:y.txt ==> x:y.SCR\nz.txt ==> z.SCR\n");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(dir_.Read("a\\b.SCR"),
            "\x01\x01"
            "backslash\r\n");
  EXPECT_EQ(dir_.Read("x:y.SCR"),
            "\x01\x02"
            "colon\r\n");
  EXPECT_EQ(dir_.Read("z.SCR"),
            "\x01\x03"
            "plain\r\n");
}

TEST_F(ConvertersTest, NamesReachTheTerminalWithoutControlBytes) {
  dir_.Write("\x1B[2J.txt", "x\r\n");
  ToolRun run = RunTool("txt2scr", {"*"}, dir_.path());
  // The escape byte would start a clear screen sequence on the terminal, so the message shows a
  // question mark for it; the file itself keeps the real byte in its name.
  EXPECT_EQ(run.output, "?[2J.txt ==> ?[2J.SCR\n");
  EXPECT_EQ(dir_.Read("\x1B[2J.SCR"), "x\r\n");
}

TEST_F(ConvertersTest, ReadsLinesByTheBoardsRules) {
  dir_.Write("LONG.TXT", std::string(300, 'x') + "\r\nnext\r\n");
  dir_.Write("LFONLY.TXT", "one\ntwo\nthree\n");
  dir_.Write("EOT.TXT",
             "kept\r\n\x1A"
             "ignored\r\n");
  dir_.Write("EMPTY.TXT", "");
  dir_.Write("BARE.TXT", "\x1A");
  ToolRun run = RunTool("txt2scr", {"*"}, dir_.path());
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.output,
            "BARE.TXT ==> BARE.SCR\nEMPTY.TXT ==> EMPTY.SCR\nEOT.TXT ==> EOT.SCR\n"
            "LFONLY.TXT ==> LFONLY.SCR\nLONG.TXT ==> LONG.SCR\n");
  // The 45 characters past the 255th are dropped, not carried to a line of their own, and "next"
  // follows undamaged.
  EXPECT_EQ(dir_.Read("LONG.SCR"), std::string(255, 'x') + "\r\nnext\r\n");
  // LF alone ends no line, so the whole file is one line with LFs in it, and the single CR LF is
  // added at its end.
  EXPECT_EQ(dir_.Read("LFONLY.SCR"), "one\ntwo\nthree\n\r\n");
  EXPECT_EQ(dir_.Read("EOT.SCR"), "kept\r\n");
  // A file without any line gives an empty output, with no CR LF added; a Ctrl-Z as the first byte
  // comes to the same.
  EXPECT_EQ(dir_.Read("EMPTY.SCR"), "");
  EXPECT_EQ(dir_.Read("BARE.SCR"), "");
}

TEST_F(ConvertersTest, ListsTheAttributeBytesThatAreLineRules) {
  // Lines are split before attributes are looked at. The CR meant as attribute 13 ends the line,
  // its 0x01 is left alone and listed as it is, and B starts the next line. In the same way 0x1A
  // as an attribute ends the file, while LF is no line rule and lists as ~10~.
  dir_.Write("CR.SCR",
             "A\x01\x0D"
             "B\r\n");
  dir_.Write("EOT.SCR",
             "A\x01\x1A"
             "B\r\nmore\r\n");
  dir_.Write("LF.SCR",
             "A\x01\x0A"
             "B\r\n");
  // Here 0x01 is the last byte and has no attribute after it.
  dir_.Write("END.SCR", "text\x01");
  ToolRun run = RunTool("scr2txt", {"*"}, dir_.path());
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(dir_.Read("CR.TXT"), "A\x01\r\nB\r\n");
  EXPECT_EQ(dir_.Read("EOT.TXT"), "A\x01\r\n");
  EXPECT_EQ(dir_.Read("LF.TXT"), "A~10~B\r\n");
  EXPECT_EQ(dir_.Read("END.TXT"), "text\x01\r\n");

  // Nothing is lost: compiling the listing gives the screen line back.
  fs::remove(dir_ / "END.SCR");
  ToolRun back = RunTool("txt2scr", {"END"}, dir_.path());
  EXPECT_EQ(back.output, "END.TXT ==> END.SCR\n");
  EXPECT_EQ(dir_.Read("END.SCR"), "text\x01\r\n");
}

// A board's screens listed with scr2txt '*' and compiled again are the
// screens they were: a tilde comes back as a tilde ("100~ verified" was
// "100", 0x01 0x00 before tildes were doubled), and so does every byte value
// that is not one of the line rules' own (CR, and Ctrl-Z that ends a file),
// as a character and as an attribute.
TEST_F(ConvertersTest, AListingCompilesBackToTheSameScreen) {
  // Tildes in a screen are plain text; colour is the 0x01 pair alone. Hence the second line lists
  // as ~14~, four tildes, ~7~.
  std::string screen = "100~ verified, ~14~ stays text\r\n\x01\x0E~~\x01\x07\r\n";
  for (int value = 0; value < 256; ++value) {
    if (value == 0x0D || value == 0x1A) continue;
    const char b = static_cast<char>(value);
    // Each value stands as a character after x, as an attribute after 0x01, and last on its line.
    // For the value 1 the first of these takes the y as its attribute, which has to survive as
    // well.
    screen += std::string("x") + b + "y \x01" + b + "z" + b + "\r\n";
  }
  dir_.Write("ALL.SCR", screen);
  ASSERT_EQ(RunTool("scr2txt", {"ALL"}, dir_.path()).exitCode, 0);
  // 59 is 35 + 13 + 11, the first three lines of the listing with their CR LF. The s suffix keeps
  // the NULs of the third line; a plain literal would end at the first one when made a string.
  EXPECT_EQ(dir_.Read("ALL.TXT").substr(0, 59),
            "100~~ verified, ~~14~~ stays text\r\n~14~~~~~~7~\r\nx\x00y ~0~z\x00\r\n"s);
  fs::remove(dir_ / "ALL.SCR");
  ASSERT_EQ(RunTool("txt2scr", {"ALL"}, dir_.path()).exitCode, 0);
  // Compared inside EXPECT_TRUE so that a failure prints this message and not both screens with
  // all their control bytes.
  EXPECT_TRUE(dir_.Read("ALL.SCR") == screen) << "the compiled listing differs from the screen";
}

// A source saved by a Linux editor (LF line ends, UTF-8): txt2scr warns on
// standard error, naming the fix, and makes the screen the rules make; a
// source of code page 437 with CR LF, and every listing, gets no warning.
TEST_F(ConvertersTest, WarnsOfASourceWithLfLineEndsOrInUtf8) {
  dir_.Write("SCREENS/LF.TXT", "~14~one\ntwo\n");
  dir_.Write("SCREENS/UTF8.TXT", "\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97\r\n");
  dir_.Write("SCREENS/BOTH.TXT", "J\xC3\xBCrgen\n");
  // The counterexample: high bytes, but not UTF-8, as 0xC9 would need a continuation byte after it
  // and 0xCD is none.
  dir_.Write("SCREENS/DOS.TXT", "\xC9\xCD\xBB ~14~\x81\r\n");
  const std::string errors = dir_ / "stderr";
  const ToolRun run = RunTool("txt2scr", {"SCREENS\\*"}, dir_.path(), {.errorFile = errors});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.output,
            "BOTH.TXT ==> SCREENS\\BOTH.SCR\nDOS.TXT ==> SCREENS\\DOS.SCR\nLF.TXT ==> SCREENS\\LF.SCR\n"
            "UTF8.TXT ==> SCREENS\\UTF8.SCR\n");
  const std::string lf =
      " has lines that end in LF alone: callers see a staircase, and a line stops at 255 characters "
      "(unix2dos mends the file; then run txt2scr again).\n";
  const std::string utf8 =
      " looks like UTF-8, not code page 437: box drawing and accented letters reach callers as junk "
      "(iconv -f UTF-8 -t CP437 mends the file; then run txt2scr again).\n";
  // The warnings follow name order, and a file with both troubles gets two, line ends first.
  // DOS.TXT is missing from them.
  EXPECT_EQ(dir_.Read("stderr"), "Warning: SCREENS\\BOTH.TXT" + lf + "Warning: SCREENS\\BOTH.TXT" + utf8 +
                                     "Warning: SCREENS\\LF.TXT" + lf + "Warning: SCREENS\\UTF8.TXT" + utf8);
  EXPECT_EQ(dir_.Read("SCREENS/LF.SCR"), "\x01\x0Eone\ntwo\n\r\n");
  EXPECT_EQ(dir_.Read("SCREENS/UTF8.SCR"), "\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97\r\n");
  EXPECT_EQ(dir_.Read("SCREENS/DOS.SCR"), "\xC9\xCD\xBB \x01\x0E\x81\r\n");

  fs::remove(dir_ / "SCREENS/LF.TXT");
  // The screen still holds the bare LFs, so its listing has them too and must bring no warning.
  // The error file is the one that held four warnings, so this run has to start it afresh for the
  // check to pass.
  const ToolRun listed = RunTool("scr2txt", {"SCREENS\\LF"}, dir_.path(), {.errorFile = errors});
  EXPECT_EQ(listed.exitCode, 0);
  EXPECT_EQ(dir_.Read("stderr"), "");
}

TEST_F(ConvertersTest, ListsAManyCodedLineCutAt255) {
  std::string line;
  std::string listing;
  // 60 codes take 120 bytes in the screen but 300 characters in the listing. The limit applies to
  // the listed line: 51 codes of 5 characters fill the 255 exactly, and the last nine are lost.
  for (int i = 0; i < 60; ++i) {
    line += "\x01\xC8";
    listing += "~200~";
  }
  dir_.Write("MANY.SCR", line + "\r\n");
  RunTool("scr2txt", {"MANY"}, dir_.path());
  EXPECT_EQ(dir_.Read("MANY.TXT"), listing.substr(0, 255) + "\r\n");
}

TEST_F(ConvertersTest, StreamsAFileOfManyBlocks) {
  std::string source;
  std::string screen;
  // About 1.2 megabytes, with a code and a doubled tilde on each line, so that a block ending
  // inside a line or a code would show as a difference.
  for (int i = 0; i < 40000; ++i) {
    std::string n = std::to_string(i);
    source += "line " + n + " ~14~yellow~~tilde\r\n";
    screen += "line " + n +
              " \x01\x0E"
              "yellow~tilde\r\n";
  }
  dir_.Write("BIG.TXT", source);
  ToolRun run = RunTool("txt2scr", {"BIG"}, dir_.path());
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(dir_.Read("BIG.SCR"), screen);
}

}  // namespace
}  // namespace torvik::tools_e2e
