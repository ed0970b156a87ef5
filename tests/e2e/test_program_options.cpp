// Every built program answers --help and --version given alone, and our own
// programs report a usage error on standard error with exit code 2.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "test_tools_run.h"

namespace torvik::tools_e2e {
namespace {

// The release as the changelog's newest entry names it: "torvik (1.0~beta) ...".
std::string ChangelogVersion() {
  // The expected version is read from the source tree's packaging, so the programs are held to the
  // changelog and not to each other.
  std::ifstream changelog(std::string(TORVIK_SOURCE_DIR) + "/packaging/changelog");
  std::string first;
  std::getline(changelog, first);
  const std::size_t open = first.find('(');
  // For "torvik (1.0~beta)" the brackets stand at 7 and 16, so this takes 16 - 7 - 1 = 8
  // characters from position 8: "1.0~beta". If the file cannot be read, both searches give npos,
  // the arithmetic wraps to substr(0, npos) of an empty line, and the result is empty, which the
  // caller checks for.
  return first.substr(open + 1, first.find(')') - open - 1);
}

// Keeps standard error apart from run.output, so that a test can demand text on one stream and
// silence on the other.
struct Answer {
  ToolRun run;
  std::string errors;
};

Answer RunProgram(const std::string& program, const std::vector<std::string>& arguments) {
  TempDirectory directory;
  ToolStart start;
  start.errorFile = directory / "stderr";
  Answer answer{RunTool(program, arguments, directory.path(), start), {}};
  // Read into the answer while the temporary directory is still in scope; the file belongs to this
  // one run.
  answer.errors = directory.Read("stderr");
  return answer;
}

const char* const kPrograms[] = {"torvik",  "trkcheck", "trkuser",  "txt2scr",
                                 "scr2txt", "scrview",  "modemsim", "trklog"};

TEST(ProgramOptions, EveryProgramAnswersHelpAndVersionAlone) {
  const std::string version = ChangelogVersion();
  ASSERT_FALSE(version.empty());
  // Each name is made a std::string here because the expectations below join it to literals with
  // +, which two char pointers do not allow.
  for (const std::string program : kPrograms) {
    SCOPED_TRACE(program);
    const Answer help = RunProgram(program, {"--help"});
    EXPECT_EQ(help.run.exitCode, 0);
    // rfind with position 0 can match at the very start alone, so this is a test for a prefix.
    EXPECT_EQ(help.run.output.rfind("usage: " + program + " ", 0), 0u) << help.run.output;
    const std::string page = "See " + program + "(1).\n";
    // Stops the test before the subtraction below: the sizes are unsigned, so output shorter than
    // the page line would wrap to a huge offset and make substr throw.
    ASSERT_GE(help.run.output.size(), page.size());
    EXPECT_EQ(help.run.output.substr(help.run.output.size() - page.size()), page);
    EXPECT_EQ(help.run.output.find('\r'), std::string::npos);
    EXPECT_EQ(help.errors, "");

    const Answer shown = RunProgram(program, {"--version"});
    EXPECT_EQ(shown.run.exitCode, 0);
    EXPECT_EQ(shown.run.output, program + " (TORVIK) " + version + "\n");
    EXPECT_EQ(shown.errors, "");
  }
}

// Beside another argument the two mean what they meant before: the
// verifier's and the screen tools' own messages and exit codes.
TEST(ProgramOptions, BesideOtherArgumentsTheyAreNoAnswer) {
  // output is how standard output must end, not the whole of it; whatever comes before may differ,
  // except that no usage may appear.
  struct Case {
    std::string program;
    std::vector<std::string> arguments;
    int exitCode;
    std::string output;
  };
  const Case cases[] = {
      {"torvik", {"-P1", "--help"}, 1, "Invalid parameter - --help\n"},
      {"torvik", {"--version", "-N1"}, 1, "Invalid parameter - --version\n"},
      {"txt2scr", {"--help", "INTRO"}, 1, "Invalid or missing parameters.\n"},
      {"scr2txt", {"--version", "--help"}, 1, "Invalid or missing parameters.\n"},
      {"scrview", {"--help", "--help"}, 1, "Invalid or missing parameters.\n"},
  };
  for (const Case& c : cases) {
    // Indexes two arguments, so a case added above needs at least two.
    SCOPED_TRACE(c.program + " " + c.arguments[0] + " " + c.arguments[1]);
    const Answer answer = RunProgram(c.program, c.arguments);
    EXPECT_EQ(answer.run.exitCode, c.exitCode);
    const std::string& out = answer.run.output;
    ASSERT_GE(out.size(), c.output.size()) << out;
    EXPECT_EQ(out.substr(out.size() - c.output.size()), c.output);
    EXPECT_EQ(out.find("usage:"), std::string::npos);
  }
}

// Our own programs: "NAME: what is wrong", then the usage, on standard error;
// nothing on standard output; exit code 2.
TEST(ProgramOptions, OurProgramsReportAUsageErrorWithExitCodeTwo) {
  struct Case {
    std::string program;
    std::vector<std::string> arguments;
    std::string problem;  // the first line on standard error
  };
  const Case cases[] = {
      {"trkcheck", {"--verbose"}, "trkcheck: unknown option --verbose (--help and --version stand alone)"},
      {"trkcheck", {"-P1", "--help"}, "trkcheck: unknown option --help (--help and --version stand alone)"},
      {"trkuser", {}, "trkuser: no file named"},
      {"trkuser", {"--version", "x"}, "trkuser: unknown option --version"},
      {"trkuser", {"--changes", "a.bbs"}, "trkuser: --changes takes two files"},
      {"trkuser", {"--make", "a.bbs", "--priv"}, "trkuser: --make takes a file, then --FIELD VALUE pairs"},
      {"trkuser", {"--make", "a.bbs", "--colour", "3"}, "trkuser: unknown field --colour"},
      {"trkuser", {"--add", "a.bbs", "--priv", "lots"}, "trkuser: priv wants a number from 0 to 65535"},
      {"modemsim",
       {"--dial", "bsy"},
       "modemsim: --dial bsy: unknown dial result 'bsy' "
       "(connect, busy, no-carrier, no-dialtone, no-answer, error, silent, carrier)"},
      {"modemsim", {"--caller", "robot"}, "modemsim: --caller robot: unknown caller 'robot' (script, person, none)"},
      {"modemsim", {"--port"}, "modemsim: --port wants a value"},
      {"modemsim", {"--port", "http"}, "modemsim: --port wants a port number"},
      {"modemsim", {"--once", "--help"}, "modemsim: --help stands alone"},
      {"modemsim", {"a.scn", "b.scn"}, "modemsim: one scenario file at most, not b.scn"},
      {"trklog", {"--nodes", "3"}, "trklog: unknown option --nodes"},
      {"trklog", {"--version", "--csv"}, "trklog: unknown option --version"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.problem);
    const Answer answer = RunProgram(c.program, c.arguments);
    EXPECT_EQ(answer.run.exitCode, 2);
    EXPECT_EQ(answer.run.output, "");
    // With no newline in the errors find gives npos, and the whole text is compared.
    EXPECT_EQ(answer.errors.substr(0, answer.errors.find('\n')), c.problem) << answer.errors;
    // The value errors of a field are the field's own line alone.
    if (c.problem.find("wants a number") == std::string::npos) {
      // The newline before "usage:" means that the usage has to start a later line, after the
      // problem. The condition spares the "priv wants a number" case alone; "--port wants a port
      // number" does not contain that phrase and must still show the usage.
      EXPECT_NE(answer.errors.find("\nusage: " + c.program + " "), std::string::npos) << answer.errors;
    }
  }
}

}  // namespace
}  // namespace torvik::tools_e2e
