// trklog's command line: each form read, each slip named.
#include "programs/trklog/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/dates.h"

namespace torvik {
namespace {

// Runs ParseLogRequest on argument lists that leave out the program's name, and checks the two
// halves of its answer: request holds a value when the line is accepted, and error holds the whole
// message when it is refused. Accepted lines come first, then refused ones, then SinceDay on its
// own, which turns a date's text into a julian day number. The tests share no state.
TEST(LogOptions, TheForms) {
  const auto plain = ParseLogRequest({});
  ASSERT_TRUE(plain.request);
  EXPECT_EQ(plain.request->configFile, "TORVIK.CFG");
  EXPECT_TRUE(plain.request->files.empty());
  EXPECT_EQ(plain.request->form, LogRequest::Form::kTables);

  // Three ways to give a value: joined to -C, as the argument after --node, and behind an equals
  // sign for --since.
  const auto configured = ParseLogRequest({"-C/srv/max/torvik.cfg", "--node", "3", "--since=2026-03-05", "--csv"});
  ASSERT_TRUE(configured.request) << configured.error;
  EXPECT_EQ(configured.request->configFile, "/srv/max/torvik.cfg");
  EXPECT_EQ(configured.request->node, 3);
  EXPECT_EQ(configured.request->sinceDay, JulianDay(3, 5, 2026));
  EXPECT_EQ(configured.request->form, LogRequest::Form::kCsv);

  // The bare "--" ends the options, so "--since" and "3/5/26" after it are two more file names and
  // sinceDay stays 0.
  const auto files = ParseLogRequest({"--screen", "STATS", "TORV01.LOG", "--", "-odd.log", "--since", "3/5/26"});
  ASSERT_TRUE(files.request) << files.error;
  EXPECT_EQ(files.request->files, (std::vector<std::string>{"TORV01.LOG", "-odd.log", "--since", "3/5/26"}));
  EXPECT_EQ(files.request->form, LogRequest::Form::kScreen);
  EXPECT_EQ(files.request->screenName, "STATS");
  EXPECT_EQ(files.request->sinceDay, 0);
}

TEST(LogOptions, EachSlipNamed) {
  struct Case {
    std::vector<std::string> arguments;
    std::string error;
  };
  // An argument quoted in a message has its ESC byte shown as "?", so printing the message cannot
  // send the terminal a control sequence.
  const Case cases[] = {
      {{"--help", "--csv"}, "unknown option --help"},
      {{"--bogus"}, "unknown option --bogus"},
      {{"--node"}, "--node wants a node number, 0 to 255"},
      {{"--node", "256"}, "--node 256: not a node number, 0 to 255"},
      {{"--node=1x"}, "--node 1x: not a node number, 0 to 255"},
      {{"--since", "2026-02-30"}, "--since 2026-02-30: not a date (YYYY-MM-DD or month/day/year)"},
      {{"--since", "\x1b[2J"}, "--since ?[2J: not a date (YYYY-MM-DD or month/day/year)"},
      {{"--since"}, "--since wants a date (YYYY-MM-DD or month/day/year)"},
      {{"--screen"}, "--screen wants the name of the screen file"},
      {{"--csv", "--screen", "X"}, "--csv and --screen: give one of them"},
      {{"--screen", "X", "--csv"}, "--csv and --screen: give one of them"},
      {{"-C"}, "-C wants the file joined to it, as torvik takes it: -CTORVIK.CFG"},
      {{"-Cx.cfg", "TORV01.LOG"}, "-C and log files: the configuration names the logs, or the files do"},
      {{"--node", "1", "TORV01.LOG"},
       "--node reads the node's log that the configuration names: give no files with it"},
  };
  for (const Case& c : cases) {
    const ParsedRequest parsed = ParseLogRequest(c.arguments);
    EXPECT_FALSE(parsed.request) << c.error;
    EXPECT_EQ(parsed.error, c.error);
  }
}

TEST(LogOptions, SinceDates) {
  struct Case {
    const char* text;
    std::int32_t day;
  };
  // A result of 0 means no date. Slashed dates are month first, so 13/1/2026 fails on month 13,
  // and a year takes two or four digits, so 202 fails.
  const Case cases[] = {
      {"2026-03-05", JulianDay(3, 5, 2026)},
      {"3/5/2026", JulianDay(3, 5, 2026)},
      {"03/05/26", JulianDay(3, 5, 2026)},
      {"12/31/96", JulianDay(12, 31, 1996)},
      {"2/29/2028", JulianDay(2, 29, 2028)},
      {"2/29/2026", 0},
      {"3/5", 0},
      {"3/5/202", 0},
      {"13/1/2026", 0},
      {"3-5-2026", 0},
      {"3/5/2026/1", 0},
      {"", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(SinceDay(c.text), c.day) << c.text;
}

}  // namespace
}  // namespace torvik
