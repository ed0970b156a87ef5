// Calls of several logs counted by day, by number and by caller.
#include "programs/trklog/call_summary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace torvik {
namespace {

const std::int32_t kFifth = JulianDay(3, 5, 2026);

CallRecord Call(std::int32_t day, const char* caller, const char* number, Outcome outcome, int dials = 1,
                bool toll = false) {
  CallRecord call;
  call.julianDay = day;
  call.caller = caller;
  call.number = number;
  call.outcome = outcome;
  call.dials = dials;
  call.toll = toll;
  return call;
}

TEST(CallSummary, ByDayByNumberAndByCaller) {
  // Two logs' calls, the later log's first: days come out in order.
  const std::vector<CallRecord> calls = {
      Call(kFifth + 1, "Eve", "1-416-555-0199", Outcome::kNoConnection, 1, true),
      Call(kFifth + 1, "Eve", "1-416-555-0199", Outcome::kOverLimit, 0, true),
      Call(kFifth + 1, "Eve", "1-416-555-0199", Outcome::kOverLimit, 0, true),
      Call(kFifth, "Pat Caller", "1-613-555-1234", Outcome::kFailed),
      Call(kFifth, "Pat Caller", "1-613-555-1234", Outcome::kUnconfirmed, 0),
      Call(kFifth, "Pat Caller", "1-613-555-1234", Outcome::kPassed, 2),
      Call(kFifth, "Ann", "1-613-555-0001", Outcome::kNoConnection, 3),
      Call(kFifth, "Ann", "", Outcome::kOther, 0),
      Call(kFifth - 1, "Old", "1-613-555-0002", Outcome::kPassed),
  };
  const Summary all = Summarise(calls, 0);
  ASSERT_EQ(all.days.size(), 3u);
  EXPECT_EQ(all.days[0].julianDay, kFifth - 1);
  EXPECT_EQ(all.days[1].julianDay, kFifth);
  EXPECT_EQ(all.days[1].calls, 5);
  EXPECT_EQ(all.days[1].Of(Outcome::kFailed), 1);
  EXPECT_EQ(all.days[1].Of(Outcome::kUnconfirmed), 1);
  EXPECT_EQ(all.days[1].Of(Outcome::kPassed), 1);
  EXPECT_EQ(all.days[1].Of(Outcome::kNoConnection), 1);
  EXPECT_EQ(all.days[1].Of(Outcome::kOther), 1);
  EXPECT_EQ(all.days[2].toll, 3);
  EXPECT_EQ(all.days[2].Of(Outcome::kOverLimit), 2);
  EXPECT_EQ(all.total.calls, 9);
  EXPECT_EQ(all.total.julianDay, 0);

  // Most call-backs first; a number the budget held back counts by its
  // refusals; a call that dialled nothing and was not held back names none.
  ASSERT_EQ(all.numbers.size(), 4u);
  EXPECT_EQ(all.numbers[0].number, "1-613-555-1234");
  EXPECT_EQ(all.numbers[0].callBacks, 2);
  EXPECT_EQ(all.numbers[0].dials, 3);
  EXPECT_EQ(all.numbers[0].passed, 1);
  EXPECT_EQ(all.numbers[0].failed, 1);
  EXPECT_EQ(all.numbers[1].number, "1-416-555-0199");
  EXPECT_EQ(all.numbers[1].callBacks, 1);
  EXPECT_EQ(all.numbers[1].noConnection, 1);
  EXPECT_EQ(all.numbers[1].overLimit, 2);
  EXPECT_EQ(all.numbers[2].number, "1-613-555-0001");
  EXPECT_EQ(all.numbers[3].number, "1-613-555-0002");

  // Failed twice (failed and unconfirmed) and once (no connection).
  ASSERT_EQ(all.callers.size(), 1u);
  EXPECT_EQ(all.callers[0].caller, "Pat Caller");
  EXPECT_EQ(all.callers[0].failures, 2);
  EXPECT_EQ(all.callers[0].calls, 3);
  EXPECT_EQ(all.callers[0].lastNumber, "1-613-555-1234");

  // From the 6th on: Eve's day alone.
  const Summary since = Summarise(calls, kFifth + 1);
  ASSERT_EQ(since.days.size(), 1u);
  EXPECT_EQ(since.total.calls, 3);
  EXPECT_EQ(since.numbers.size(), 1u);
  EXPECT_TRUE(since.callers.empty());
}

}  // namespace
}  // namespace torvik
