// The count file's lines read and written, and the budget judged on them.
#include "board/callback_counts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/dates.h"

namespace torvik {
namespace {

// Exercises the call-back counts purely in memory, with no file or lock. ParseCallBackCounts makes
// counts for one day out of text, CountCallBack adds to them, FormatCallBackCounts turns them back
// into text, and JudgeCallBack weighs them against the limits. The tests share this one day, so a
// line dated otherwise stands for another day's call-backs.
const std::int32_t kFifth = JulianDay(3, 5, 2026);

// Flattens the entries in their stored order, so one string comparison checks the numbers, both
// counts and the order. Two call-backs with one of them toll read "1-613 2/1;".
std::string Listed(const CallBackCounts& counts) {
  std::string text;
  for (const NumberCallBacks& entry : counts.numbers) {
    text +=
        entry.number.str() + " " + std::to_string(entry.callBacks) + "/" + std::to_string(entry.tollCallBacks) + ";";
  }
  return text;
}

// A line is counted, set aside as another day's, or tallied as unread; comments and empty lines
// fall in none of these groups.
TEST(CallBackCounts, ReadsTheLinesOfItsDayOnly) {
  struct Case {
    const char* what;
    std::string text;
    std::string numbers;  // number calls/toll; ...
    std::size_t otherDays;
    std::size_t unread;
  };
  // Lines for the same number are added into one entry: 1/0 and 2/1 give 3/1. In the row of
  // malformed lines each of the eight adds one to the unread tally, while the empty line and the
  // comment after them add nothing.
  const Case cases[] = {
      {"nothing", "", "", 0, 0},
      {"two numbers, CR LF", "; heading\r\n2026-03-05 2 0 1-613-555-1234\r\n2026-03-05 1 1 1-416-555-0199\r\n",
       "1-613-555-1234 2/0;1-416-555-0199 1/1;", 0, 0},
      {"LF alone, and a last line without one", "2026-03-05 2 0 1-613-555-1234\n2026-03-05 3 3 1-900",
       "1-613-555-1234 2/0;1-900 3/3;", 0, 0},
      {"the day before and after are dropped",
       "2026-03-04 9 0 1-613-555-1234\r\n2026-03-05 1 0 1-613-555-1234\r\n2026-03-06 4 0 1-613-555-1234\r\n",
       "1-613-555-1234 1/0;", 2, 0},
      // The number is the rest of the line: a translation's blanks and all.
      {"a number that holds blanks", "2026-03-05 1 0 9 613 555 1234\r\n", "9 613 555 1234 1/0;", 0, 0},
      {"one number on two lines counts both", "2026-03-05 1 0 1-613\r\n2026-03-05 2 1 1-613\r\n", "1-613 3/1;", 0, 0},
      {"lines of no form",
       "2026-3-05 1 0 1-613\r\n"            // the month in one digit
       "2026-03-05 x 0 1-613\r\n"           // no count
       "2026-03-05 1 2 1-613\r\n"           // more toll call-backs than call-backs
       "2026-03-05 1 0\r\n"                 // no number
       "2026-03-05 1 0 \r\n"                // an empty one
       "2026-03-05  1 0 1-613\r\n"          // two blanks
       "2026-03-05 4294967296 0 1-613\r\n"  // past 32 bits
       "2026-02-30 1 0 1-613\r\n"           // no such day
       "\r\n; a comment\r\n",
       "", 0, 8},
      {"the largest count", "2026-03-05 4294967295 0 1-613\r\n", "1-613 4294967295/0;", 0, 0},
  };
  for (const Case& c : cases) {
    const CallBackCounts counts = ParseCallBackCounts(c.text, kFifth);
    EXPECT_EQ(Listed(counts), c.numbers) << c.what;
    EXPECT_EQ(counts.otherDays, c.otherDays) << c.what;
    EXPECT_EQ(counts.unreadLines, c.unread) << c.what;
    // The counts carry the day asked for even when the text is empty or holds only other days.
    EXPECT_EQ(counts.day, kFifth);
  }
}

TEST(CallBackCounts, WritesTheHeadingThenALineANumber) {
  // Starts from another day's line, which must not come back when the counts are written: only the
  // heading is left.
  CallBackCounts counts = ParseCallBackCounts("2026-03-04 7 7 1-416-555-0199\r\n", kFifth);
  EXPECT_EQ(FormatCallBackCounts(counts),
            "; call-backs of one day, kept by torvik: date, call-backs, toll call-backs, number\r\n");
  // The third call raises the first entry instead of adding another, and entries keep the order in
  // which they were first counted.
  CountCallBack(counts, PString("1-613-555-1234"), false);
  CountCallBack(counts, PString("1-416-555-0199"), true);
  CountCallBack(counts, PString("1-613-555-1234"), false);
  EXPECT_EQ(FormatCallBackCounts(counts),
            "; call-backs of one day, kept by torvik: date, call-backs, toll call-backs, number\r\n"
            "2026-03-05 2 0 1-613-555-1234\r\n"
            "2026-03-05 1 1 1-416-555-0199\r\n");
  // What is written reads back as it was.
  EXPECT_EQ(Listed(ParseCallBackCounts(FormatCallBackCounts(counts), kFifth)), Listed(counts));
  // The toll total is the board's, summed over the numbers: 0 for the first and 1 for the second.
  EXPECT_EQ(counts.TollCallBacks(), 1u);
}

// 4294967295 is the most 32 bits hold. One more would wrap to 0 and make a spent number look
// unused, so both counts must stay where they are.
TEST(CallBackCounts, ACountStaysAtItsLargest) {
  CallBackCounts counts = ParseCallBackCounts("2026-03-05 4294967295 4294967295 1-900\r\n", kFifth);
  CountCallBack(counts, PString("1-900"), true);
  EXPECT_EQ(Listed(counts), "1-900 4294967295/4294967295;");
}

TEST(CallBackCounts, TheBudgetJudgedOnTheDaysCounts) {
  // Two call-backs to the first number and one toll call-back to each of the others, so the
  // board's toll total is 2.
  const CallBackCounts counts = ParseCallBackCounts(
      "2026-03-05 2 0 1-613-555-1234\r\n2026-03-05 1 1 1-416-555-0199\r\n2026-03-05 1 1 1-905-555-0100\r\n", kFifth);
  struct Case {
    const char* number;
    bool toll;
    CallBackLimits limits;
    BudgetVerdict verdict;
  };
  // The verdict says whether one more call-back fits: two made are within a limit of 3 but spend a
  // limit of 2. A limit of 0 sets no bound, and the toll limit is applied only when the call is a
  // toll one.
  const Case cases[] = {
      {"1-613-555-1234", false, {0, 0}, BudgetVerdict::kWithin},
      {"1-613-555-1234", false, {3, 0}, BudgetVerdict::kWithin},
      {"1-613-555-1234", false, {2, 0}, BudgetVerdict::kNumberSpent},
      {"1-613-555-1234", false, {1, 0}, BudgetVerdict::kNumberSpent},
      {"1-613-555-9999", false, {1, 0}, BudgetVerdict::kWithin},
      // The toll budget is the board's: two made, whatever the number.
      {"1-819-555-0000", true, {0, 3}, BudgetVerdict::kWithin},
      {"1-819-555-0000", true, {0, 2}, BudgetVerdict::kTollSpent},
      {"1-613-555-9999", false, {0, 2}, BudgetVerdict::kWithin},
      // The number's own limit is told first.
      {"1-416-555-0199", true, {1, 2}, BudgetVerdict::kNumberSpent},
      {"1-416-555-0199", true, {2, 2}, BudgetVerdict::kTollSpent},
      // A prefix of a counted number is another number.
      {"1-613-555-123", false, {1, 0}, BudgetVerdict::kWithin},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(JudgeCallBack(counts, PString(c.number), c.toll, c.limits), c.verdict)
        << c.number << " " << c.limits.perNumber << "/" << c.limits.toll;
  }
  // A single limit above 0 switches the budget on. The extra parentheses keep the comma in the
  // braces from splitting the macro's argument.
  EXPECT_FALSE((CallBackLimits{0, 0}).On());
  EXPECT_TRUE((CallBackLimits{0, 1}).On());
}

}  // namespace
}  // namespace torvik
