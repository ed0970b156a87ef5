// Scenario files: each setting, and the lines refused with their line number.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "programs/modemsim/modem_scenario.h"

namespace torvik::modemsim {
namespace {

using Result = DialAnswer::Result;
using Chatter = DialAnswer::Chatter;

// One text runs through many rules in a single parse: keys in mixed case ("Caller", "DIAL"), a
// CRLF ending, comments after a value, a blank line, and keys that appear more than once. Repeated
// dial and number lines add entries in file order, so the indexes below follow the order of the
// text.
TEST(ModemScenario, AFileSetsTheLineAndTheCaller) {
  const char* text =
      "# busy twice, then a call-back that rings first\n"
      "Caller  script\r\n"
      "start   idle      # the board dials out first\n"
      "server  terse\n"
      "rate    19200\n"
      "modem   AT&D0\n"
      "modem   S12=75     # on top of the line before\n"
      "\n"
      "dial    busy after 2.5\n"
      "DIAL    no-dialtone\n"
      "dial    connect 14400/ARQ after 6 first ring,ring,echo\n"
      "number  555-12\n"
      "number  (613) 555-1234\n"
      "confirm wrong right\n"
      "verify  0042\n"
      "at      hang-up esc\n"
      "at      verify  silent\n"
      "think   0.75\n"
      "pace    0.1\n";
  ModemScenario scenario;
  std::string error;
  ASSERT_TRUE(ParseScenario(text, scenario, error)) << error;
  EXPECT_EQ(scenario.caller, CallerKind::kScript);
  EXPECT_FALSE(scenario.startConnected);
  EXPECT_EQ(scenario.manner, rfc2217::ServerManner::kTerse);
  EXPECT_EQ(scenario.rate, 19200u);
  // The two modem lines add up: &D0 still stands after S12=75 is applied. One is written with the
  // AT prefix and one without, and both forms are taken.
  EXPECT_EQ(scenario.modem.dtrMode, 0);
  EXPECT_EQ(scenario.modem.registers[12], 75);
  // This has to be an ASSERT, because the checks below index dials[0] to dials[2] and would read
  // past the end of a shorter list.
  ASSERT_EQ(scenario.dials.size(), 3u);
  EXPECT_EQ(scenario.dials[0].result, Result::kBusy);
  // Seconds in the file become whole milliseconds in the scenario: 2.5 gives 2500.
  EXPECT_EQ(scenario.dials[0].afterMs, 2500);
  EXPECT_EQ(scenario.dials[1].result, Result::kNoDialtone);
  // This dial line has no "after", so the wait is compared with a default-built DialAnswer. A
  // change of the default then needs no change here.
  EXPECT_EQ(scenario.dials[1].afterMs, DialAnswer{}.afterMs);
  EXPECT_EQ(scenario.dials[2].rate, "14400/ARQ");
  EXPECT_EQ(scenario.dials[2].afterMs, 6000);
  // The list after "first" keeps its order and its repeats, so two rings stay two entries ahead of
  // the echo.
  EXPECT_EQ(scenario.dials[2].chatter, (std::vector{Chatter::kRing, Chatter::kRing, Chatter::kEcho}));
  // A number keeps its punctuation and its inner blank, so the value is the rest of the line and
  // not just its next word.
  EXPECT_EQ(scenario.script.numbers, (std::vector<std::string>{"555-12", "(613) 555-1234"}));
  ASSERT_EQ(scenario.script.confirm.size(), 2u);
  EXPECT_EQ(scenario.script.confirm[0].kind, CodeEntry::Kind::kWrong);
  EXPECT_EQ(scenario.script.confirm[1].kind, CodeEntry::Kind::kRight);
  ASSERT_EQ(scenario.script.verify.size(), 1u);
  // The code is held as text. As an integer, 0042 would lose its leading zeros and the caller
  // would type something else.
  EXPECT_EQ(scenario.script.verify[0].digits, "0042");
  // The actions sit in an array indexed by Moment, hence the casts. The two "at" lines change
  // their own slots, and kNumber, which no line names, still answers.
  EXPECT_EQ(scenario.script.at[static_cast<std::size_t>(Moment::kHangUp)], Action::kEscape);
  EXPECT_EQ(scenario.script.at[static_cast<std::size_t>(Moment::kVerify)], Action::kSilent);
  EXPECT_EQ(scenario.script.at[static_cast<std::size_t>(Moment::kNumber)], Action::kAnswer);
  EXPECT_EQ(scenario.script.thinkMs, 750);
  EXPECT_EQ(scenario.script.paceMs, 100);
}

// The text holds a single harmless setting, so everything checked apart from the numbers is what a
// ModemScenario has before a file changes it.
TEST(ModemScenario, TheDefaultsAreAConnectedScriptedCallerWhoKeepsTheNumber) {
  ModemScenario scenario;
  std::string error;
  ASSERT_TRUE(ParseScenario("number keep\n", scenario, error)) << error;
  EXPECT_EQ(scenario.caller, CallerKind::kScript);
  EXPECT_TRUE(scenario.startConnected);
  EXPECT_EQ(scenario.manner, rfc2217::ServerManner::kFull);
  EXPECT_TRUE(scenario.dials.empty());
  // "keep" is stored as one empty string, which differs from an empty list: the caller has an
  // entry for the number prompt, and that entry has no text.
  EXPECT_EQ(scenario.script.numbers, std::vector<std::string>{""});
  // With no verify line in the text there is still one entry for the code prompt.
  EXPECT_EQ(scenario.script.verify.size(), 1u);
}

TEST(ModemScenario, LinesItCannotTakeAreNamed) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"colour blue\n", "line 1: unknown setting 'colour'"},
      {"\n\ncaller robot\n", "line 3: unknown caller 'robot'"},
      {"caller script person\n", "line 1: caller wants one word"},
      {"dial\n", "line 1: dial wants a result"},
      {"dial ringing\n", "line 1: unknown dial result 'ringing'"},
      {"dial busy after\n", "line 1: 'after' wants a value"},
      {"dial busy after soon\n", "line 1: after wants seconds, not 'soon'"},
      {"dial busy 2400\n", "line 1: dial takes after and first, not '2400'"},
      {"dial connect first ring,bell\n", "line 1: first wants ring, ok or echo"},
      {"number 1234567890123456789012\n", "line 1: number wants keep, or up to 20 printable characters"},
      {"verify 12345\n", "line 1: verify an entry is right, wrong, or up to four characters"},
      {"at lunch esc\n", "line 1: unknown moment 'lunch'"},
      {"at code wave\n", "line 1: unknown action 'wave'"},
      {"rate 12345\n", "line 1: rate wants a serial rate such as 38400, not '12345'"},
      {"think 4000\n", "line 1: think wants seconds, not '4000'"},
      {"modem ATD5551234\n",
       "line 1: modem wants the commands after AT that set the modem (&D0, S12=75), not "
       "'ATD5551234'"},
      {"modem\n", "line 1: modem wants the commands after AT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ModemScenario scenario;
    std::string error;
    EXPECT_FALSE(ParseScenario(c.text, scenario, error));
    // Only the start of the message is compared, so a table entry may stop early, as the one for a
    // bare "modem" can. If the message is shorter than the entry, substr returns what there is and
    // the comparison fails without an exception.
    EXPECT_EQ(error.substr(0, std::string_view(c.error).size()), c.error) << error;
  }
}

TEST(ModemScenario, TheShippedExamplesAreScenarios) {
  int examples = 0;
  // A missing directory makes directory_iterator throw, which gtest reports as a failure of this
  // test. The order of the files is unspecified, and nothing here depends on it.
  for (const auto& entry : std::filesystem::directory_iterator(std::string(TORVIK_SOURCE_DIR) + "/examples/modemsim")) {
    if (entry.path().extension() != ".scn") continue;
    SCOPED_TRACE(entry.path().string());
    // Binary mode hands the parser the bytes as stored, so CRLF endings are not translated on the
    // way in.
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ModemScenario scenario;
    std::string error;
    EXPECT_TRUE(ParseScenario(text, scenario, error)) << error;
    ++examples;
  }
  // Without this check the test would pass on a directory with no .scn file in it, having parsed
  // nothing.
  EXPECT_GT(examples, 0);
}

// The page's SCENARIOS section names each key as the first word of an entry
// (".TP" or ".TQ", then ".BR key ..." or ".BI key ...").
TEST(ModemScenario, TheKeysAreThoseTheManualPageLists) {
  std::ifstream page(std::string(TORVIK_SOURCE_DIR) + "/man/modemsim.1");
  ASSERT_TRUE(page) << "man/modemsim.1";
  std::vector<std::string> listed;
  bool inScenarios = false;
  std::string previous;
  // previous is updated in the loop header, so it also moves on when the body leaves through
  // continue. An entry is recognised by the line just before it, which makes this necessary.
  for (std::string line; std::getline(page, line); previous = line) {
    // Each .SH line decides afresh, so the next section heading switches collecting off. The
    // heading has to match exactly, with no quotes or trailing blanks.
    if (line.rfind(".SH", 0) == 0) inScenarios = line == ".SH SCENARIOS";
    if (!inScenarios || (previous != ".TP" && previous != ".TQ")) continue;
    std::istringstream words(line);
    std::string macro, key;
    words >> macro >> key;
    // A key's hyphen is written \- in the page.
    for (std::size_t at = key.find("\\-"); at != std::string::npos; at = key.find("\\-", at)) key.erase(at, 1);
    if (macro == ".B" || macro == ".BR" || macro == ".BI") listed.push_back(key);
  }
  const std::vector<std::string_view> keys = ScenarioKeys();
  std::vector<std::string> known(keys.begin(), keys.end());
  // Both lists are sorted because the page and the parser may order their keys differently.
  // Repeats still count: a key listed twice on the page makes the comparison fail.
  std::sort(listed.begin(), listed.end());
  std::sort(known.begin(), known.end());
  EXPECT_EQ(listed, known);
}

}  // namespace
}  // namespace torvik::modemsim
