// A log's lines gathered into calls, one outcome a call, on logs written as
// the door writes them: each case a run's events between its Open and its
// Close line.
#include "programs/trklog/call_record.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace torvik {
namespace {

// The frame lines the door puts round a run. The name between the comma and the last " (Priv " is
// the caller each case expects back, and the 05 Mar of the stamp is the call's day. The stamp
// holds no year, so that has to come from the date given to Finish. The comma after \xE1 also ends
// the hex escape, which would otherwise take in any hex digit that followed it.
const std::string kOpen = "+ 05 Mar 09:07:03 TRK  Open TORVIK v1.0\xE1, Pat Caller (Priv 10)";
const std::string kClose = "+ 05 Mar 09:09:41 TRK  Close TORVIK v1.0\xE1, Pat Caller (Priv 10)";
// The same Close with the privilege at 30 where the Open line has 10. The rise is what tells a
// pass that took effect from one that did not: the two cases of "Verification passed." followed by
// "Carrier lost." differ in this line alone, and expect kPassed with it and kCarrierLost with
// kClose.
const std::string kRaised = "+ 05 Mar 09:09:41 TRK  Close TORVIK v1.0\xE1, Pat Caller (Priv 30)";

// The events stamped as the door stamps them.
std::vector<std::string> DoorRun(const std::vector<std::string>& events, const std::string& close = kClose) {
  std::vector<std::string> lines = {kOpen};
  // All events share one time, so only their order in the list tells the reader what came before
  // what.
  for (const std::string& event : events) lines.push_back("+ 05 Mar 09:08:00 TRK  " + event);
  if (!close.empty()) lines.push_back(close);
  // The empty line that follows a Close in the log. It has no stamp, and it must not add a call to
  // the one just closed.
  lines.push_back("");
  return lines;
}

// The typed and the translated number differ, so a case shows which of them the record keeps: the
// translated one, with its leading 1-.
const std::vector<std::string> kScreened = {"User supplied number: 613-555-1234", "Number translated: 1-613-555-1234"};
// A run up to the hang-up, with one code entry already made. Entries a case adds after its
// "Attempt" line are therefore those of the call-back.
const std::vector<std::string> kHungUp = {"User supplied number: 613-555-1234",
                                          "Number translated: 1-613-555-1234",
                                          "Accepted number.",
                                          "Password generated.",
                                          "User supplied password.",
                                          "Hang up."};
// The first list is taken by value, so the shared kScreened and kHungUp stay as they are for the
// next case.
std::vector<std::string> Then(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The reader is the caller's own, so that StillOpen and UnstampedLines can be asked after Finish.
// Finish comes after the last line because its date fixes the year of the whole log.
std::vector<CallRecord> Read(const std::vector<std::string>& lines, CallReader& reader) {
  for (const std::string& line : lines) reader.Line(line);
  return reader.Finish(Date{3, 5, 2026});
}

TEST(CallRecord, EachRunItsOutcome) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    Outcome outcome;
    // One for each "Attempt" line, connected or not: three busy attempts give 3, and a run refused
    // before the hang-up gives 0.
    int dials = 0;
    bool toll = false;
    // Empty only for the run denied before a number was typed.
    const char* number = "1-613-555-1234";
  };
  // The last event alone does not settle the outcome. "Verification failed." after a dial is
  // kFailed when code entries follow the dial, but kNoConnection when none does, even with
  // "Carrier lost." behind it. "Carrier lost." after a limit line leaves kOverLimit standing,
  // while after a bare dial it is kCarrierLost. Three code entries with no "Hang up." are
  // kUnconfirmed.
  const Case cases[] = {
      {"passed",
       DoorRun(Then(kHungUp, {"Attempt 1: Dialing ...", "Response: CONNECT 14400", "User supplied password.",
                              "Verification passed."}),
               kRaised),
       Outcome::kPassed, 1},
      {"failed after the call-back",
       DoorRun(Then(kHungUp, {"Attempt 1: Dialing ...", "User supplied password.", "User supplied password.",
                              "User supplied password.", "Verification failed."})),
       Outcome::kFailed, 1},
      {"busy at every attempt",
       DoorRun(Then(kHungUp, {"Attempt 1: Dialing ...", "Attempt 2: Dialing ...", "Attempt 3: Dialing ...",
                              "Verification failed.", "Carrier lost."})),
       Outcome::kNoConnection, 3},
      {"a toll call that never connects",
       DoorRun({"User supplied number: 613-555-1234", "Number translated: 1-613-555-1234",
                "Number listed as a toll call.", "Accepted number.", "Password generated.", "User supplied password.",
                "Hang up.", "Attempt 1: Dialing ...", "Adding user to unwanted file.", "Verification failed.",
                "Carrier lost."}),
       Outcome::kNoConnection, 1, true},
      {"unwanted", DoorRun(Then(kScreened, {"Number found in unwanted list."})), Outcome::kRefused},
      {"a duplicate", DoorRun(Then(kScreened, {"Duplicate phone number (Other User)."})), Outcome::kRefused},
      {"over the number's limit, the caller gone at the DENY screen",
       DoorRun(Then(kScreened, {"Call-back limit reached for this number.", "Carrier lost."})), Outcome::kOverLimit},
      {"over the toll limit",
       DoorRun(Then(kScreened, {"Number listed as a toll call.", "Toll call-back limit reached for today."})),
       Outcome::kOverLimit, 0, true},
      {"over the limit at the dial", DoorRun(Then(kHungUp, {"Call-back limit reached for this number."})),
       Outcome::kOverLimit},
      {"Esc", DoorRun(Then(kScreened, {"Accepted number.", "User aborted verification."})), Outcome::kAborted},
      {"the code wrong before the hang-up",
       DoorRun(Then(kScreened, {"Accepted number.", "Password generated.", "User supplied password.",
                                "User supplied password.", "User supplied password."})),
       Outcome::kUnconfirmed},
      {"time limit", DoorRun(Then(kScreened, {"Accepted number.", "Time limit."})), Outcome::kTimeLimit},
      {"carrier lost at a prompt", DoorRun(Then(kScreened, {"Accepted number.", "Carrier lost."})),
       Outcome::kCarrierLost},
      {"carrier lost after the call-back connected",
       DoorRun(Then(kHungUp, {"Attempt 1: Dialing ...", "Carrier lost."})), Outcome::kCarrierLost, 1},
      {"line lost while dialing", DoorRun(Then(kHungUp, {"Attempt 1: Dialing ...", "Line lost."})), Outcome::kLineLost,
       1},
      {"hang-up failed", DoorRun(Then(kHungUp, {"Hang-up failed: carrier still present."})), Outcome::kHangUpFailed},
      {"SIGTERM", DoorRun(Then(kScreened, {"Accepted number.", "Ended by signal SIGTERM."})), Outcome::kSignal},
      {"already verified", DoorRun({"Denied verification: Already verified."}), Outcome::kOther, 0, false, ""},
      {"no toll list", DoorRun(Then(kScreened, {"Unable to open toll file."})), Outcome::kOther},
      {"the unwanted list full",
       DoorRun(Then(kHungUp, {"Attempt 1: Dialing ...", "Adding user to unwanted file.",
                              "Unable to write to unwanted file.", "Carrier lost."})),
       Outcome::kOther, 1},
      // Gone during the pass screen: the record was not raised.
      {"passed, then the carrier lost before the record was raised",
       DoorRun(Then(kHungUp,
                    {"Attempt 1: Dialing ...", "User supplied password.", "Verification passed.", "Carrier lost."})),
       Outcome::kCarrierLost, 1},
      {"passed, then the carrier lost in the last drain",
       DoorRun(Then(kHungUp,
                    {"Attempt 1: Dialing ...", "User supplied password.", "Verification passed.", "Carrier lost."}),
               kRaised),
       Outcome::kPassed, 1},
      {"events the reader does not know are passed over",
       DoorRun(Then(kScreened, {"An event of a later door.", "Number found in unwanted list."})), Outcome::kRefused},
  };
  for (const Case& c : cases) {
    // A new reader for each case, so no open call or count carries over; the 3 is the node the
    // record must show.
    CallReader reader(3);
    const std::vector<CallRecord> calls = Read(c.lines, reader);
    // Stops the test here if there is no call, since calls[0] below would then be out of range.
    ASSERT_EQ(calls.size(), 1u) << c.what;
    const CallRecord& call = calls[0];
    EXPECT_EQ(static_cast<int>(call.outcome), static_cast<int>(c.outcome)) << c.what;
    EXPECT_EQ(call.dials, c.dials) << c.what;
    EXPECT_EQ(call.toll, c.toll) << c.what;
    EXPECT_EQ(call.caller, "Pat Caller") << c.what;
    EXPECT_EQ(call.number, c.number) << c.what;
    EXPECT_EQ(call.node, 3) << c.what;
    EXPECT_EQ(call.julianDay, JulianDay(3, 5, 2026)) << c.what;
    EXPECT_FALSE(reader.StillOpen()) << c.what;
  }
}

TEST(CallRecord, CallsWithoutTheirClose) {
  // A run killed after its dial (no Close), one killed while the code was
  // typed before the hang-up (not a caller who got it wrong), then a run on
  // line now.
  const std::vector<std::string> lines = {
      "+ 04 Mar 23:00:00 TRK  Verification passed.",  // the end of a call cut off the log's start
      kOpen,
      "+ 05 Mar 09:08:00 TRK  Number translated: 1-613-555-1234",
      "+ 05 Mar 09:08:00 TRK  Hang up.",
      "+ 05 Mar 09:08:00 TRK  Attempt 1: Dialing ...",
      "+ 05 Mar 09:30:00 TRK  Open TORVIK v1.0\xE1, Kim (Priv 10)",
      "+ 05 Mar 09:30:05 TRK  Number translated: 1-613-555-7777",
      "+ 05 Mar 09:30:06 TRK  Password generated.",
      "+ 05 Mar 09:30:20 TRK  User supplied password.",
      "+ 06 Mar 10:00:00 TRK  Open TORVIK v1.0\xE1, Eve (Priv 10)",
      "+ 06 Mar 10:00:05 TRK  Number translated: 1-416-555-0199",
      "a line of no log's form",
  };
  CallReader reader(0);
  const std::vector<CallRecord> calls = Read(lines, reader);
  // Three Open lines give two calls: Kim's Open ends Pat Caller's run and Eve's ends Kim's. Eve's
  // has nothing after it to end it, so it is left out and shows in StillOpen instead. The stamped
  // line before the first Open makes no call.
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].caller, "Pat Caller");
  EXPECT_EQ(static_cast<int>(calls[0].outcome), static_cast<int>(Outcome::kOther));
  // The dial counts although the run never reached its Close.
  EXPECT_EQ(calls[0].dials, 1);
  EXPECT_EQ(calls[1].caller, "Kim");
  EXPECT_EQ(calls[1].number, "1-613-555-7777");
  // With a Close, code entries and no hang-up would read as kUnconfirmed; without one the caller
  // is not blamed.
  EXPECT_EQ(static_cast<int>(calls[1].outcome), static_cast<int>(Outcome::kOther));
  EXPECT_TRUE(reader.StillOpen());
  // Only the last line counts here. The first one belongs to no call, but it has a proper stamp.
  EXPECT_EQ(reader.UnstampedLines(), 1u);
}

TEST(CallRecord, EachCallHasTheDayOfItsOpenLine) {
  const std::vector<std::string> lines = {
      "+ 31 Dec 23:59:00 TRK  Open TORVIK v1.0\xE1, Pat Caller (Priv 10)",
      "+ 01 Jan 00:00:30 TRK  User aborted verification.",
      "+ 01 Jan 00:00:31 TRK  Close TORVIK v1.0\xE1, Pat Caller (Priv 10)",
      "",
      "+ 02 Jan 08:00:00 TRK  Open TORVIK v1.0\xE1, Pat Caller (Priv 10)",
      "+ 02 Jan 08:00:31 TRK  Close TORVIK v1.0\xE1, Pat Caller (Priv 10)",
  };
  CallReader reader(0);
  for (const std::string& line : lines) reader.Line(line);
  // Read is not used because its date is fixed in 2026. Here the last stamp, 02 Jan, falls in
  // 2027, and the step back from 31 Dec to 01 Jan puts the first line in 2026.
  const std::vector<CallRecord> calls = reader.Finish(Date{1, 2, 2027});
  ASSERT_EQ(calls.size(), 2u);
  // Closed on 1 January, but counted on the day it was opened.
  EXPECT_EQ(calls[0].julianDay, JulianDay(12, 31, 2026));
  EXPECT_EQ(calls[1].julianDay, JulianDay(1, 2, 2027));
}

}  // namespace
}  // namespace torvik
