// The daily call-back budget in whole calls in-process: off, nothing of it is
// read or made; on, a call-back is counted before its first dial, a number
// over its budget is refused at the screening with the DENY screen, and a
// budget spent between the screening and the dial, or one that cannot be
// counted, dials nothing. The day is handed in, so it can roll over.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "call_fixture.h"
#include "programs/torvik/run_end.h"
#include "support/dates.h"

namespace torvik {
namespace {

using testing::CallFixture;
using testing::kCodePrompt;
using testing::kEscPrompt;
using testing::kNumberPrompt;
using testing::kReturnPrompt;

constexpr char kHeading[] = "; call-backs of one day, kept by torvik: date, call-backs, toll call-backs, number\r\n";

// 5 March 2026, and a call whose dial comes after midnight: the first ask
// (the screening) is the 5th, every later one the 6th.
int daysAsked = 0;
std::int32_t TheFifth() { return JulianDay(3, 5, 2026); }
std::int32_t MidnightAfterTheScreening() { return JulianDay(3, ++daysAsked == 1 ? 5 : 6, 2026); }

struct BudgetCase {
  std::string name;
  std::string config;       // TORVIK.CFG lines after the pass settings
  std::string counts = "";  // CALLBACK.DAT before the call ("" : none)
  std::string toll = "";    // TOLL.CFG
  bool dials = true;        // the call gets to the dial and passes
  int exitCode = kExitCompleted;
  std::vector<std::string> events = {};                                    // the log between Open and Close
  std::string countsAfter = "";                                            // CALLBACK.DAT after it
  std::vector<std::string> filesAfter = {"CALLBACK.DAT", "CALLBACK.LCK"};  // of the budget, in TRK_DIR
  Verification::DaySource day = &TheFifth;
  std::function<void(CallFixture&)> arrange = {};
};

void PrintTo(const BudgetCase& c, std::ostream* out) { *out << c.name; }

const std::vector<std::string> kScreened = {"User supplied number: 613-555-1234", "Number translated: 1-613-555-1234"};
std::vector<std::string> Then(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
const std::vector<std::string> kUpToTheHangUp =
    Then(kScreened, {"Accepted number.", "Password generated.", "User supplied password.", "Hang up."});
const std::vector<std::string> kPassed =
    Then(kUpToTheHangUp, {"Attempt 1: Dialing ...", "User supplied password.", "Verification passed."});

class VerificationBudget : public CallFixture, public ::testing::WithParamInterface<BudgetCase> {
 protected:
  int Call(Verification::DaySource day) {
    verification_.emplace(services, Args({"-P1", "-B9600"}));
    verification_->SetSeedSource(+[]() -> std::uint64_t { return testing::kSeed; });
    verification_->SetDaySource(day);
    return RunVerification(*verification_);
  }
  std::vector<std::string> BudgetFiles() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(tree.Path("max/torvik"))) {
      const std::string name = entry.path().filename().string();
      if (name.rfind("CALLBACK.", 0) == 0) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_P(VerificationBudget, CountsOrRefusesTheCallBack) {
  const BudgetCase& c = GetParam();
  daysAsked = 0;
  WriteCallConfig(c.config);
  tree.Write("max/torvik/TOLL.CFG", c.toll);
  if (!c.counts.empty()) tree.Write("max/torvik/CALLBACK.DAT", c.counts);
  if (c.arrange) c.arrange(*this);
  CallerAnswers(kNumberPrompt, "\r");
  CallerAnswers(kEscPrompt, "\r");
  CallerAnswers(kEscPrompt, "\r");
  CallerAnswers(kCodePrompt, "{code}\r");
  CallerAnswers(kEscPrompt, "\r");
  CallerAnswers(kCodePrompt, "{code}\r");
  CallerAnswers(kReturnPrompt, "\r");
  ModemAnswers("CONNECT", true);

  EXPECT_EQ(Call(c.day), c.exitCode) << Screen();

  std::string events;
  for (const std::string& line : c.events) events += line + "\n";
  EXPECT_EQ(LogEvents(), events);
  const std::string sent = driver.SentText(0);
  EXPECT_EQ(sent.find("ATDT") != std::string::npos, c.dials) << sent;
  if (c.events.back().find("limit reached") != std::string::npos) {
    // Refused as an unwanted number is: the record holds what was refused,
    // and a caller still on line sees the DENY screen.
    EXPECT_EQ(tree.Read("max/lastuser.bbs").substr(142, 15), std::string("1-613-555-1234\0", 15));
    const bool screened = std::find(c.events.begin(), c.events.end(), "Hang up.") == c.events.end();
    EXPECT_EQ(sent.find("[DENY]\r\n") != std::string::npos, screened) << sent;
  }
  EXPECT_EQ(BudgetFiles(), c.filesAfter);
  if (!c.countsAfter.empty()) {
    EXPECT_EQ(tree.Read("max/torvik/CALLBACK.DAT"), c.countsAfter);
    EXPECT_FALSE(tree.Exists("max/torvik/CALLBACK.NEW")) << "the new counts were renamed into place";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Calls, VerificationBudget,
    ::testing::Values(
        // Without the two keys, or with both 0, the door reads and makes
        // nothing of the budget: not even a lock file appears.
        BudgetCase{.name = "no budget", .config = "", .events = kPassed, .filesAfter = {}},
        BudgetCase{.name = "both limits 0",
                   .config = "DAILY_NUMBER_LIMIT 0\r\nDAILY_TOLL_LIMIT 0\r\n",
                   .events = kPassed,
                   .filesAfter = {}},
        BudgetCase{.name = "the first call-back of the day makes the count file",
                   .config = "DAILY_NUMBER_LIMIT 2\r\n",
                   .events = kPassed,
                   .countsAfter = std::string(kHeading) + "2026-03-05 1 0 1-613-555-1234\r\n"},
        BudgetCase{.name = "a second call-back within the budget",
                   .config = "DAILY_NUMBER_LIMIT 2\r\n",
                   .counts = std::string(kHeading) + "2026-03-05 1 0 1-613-555-1234\r\n",
                   .events = kPassed,
                   .countsAfter = std::string(kHeading) + "2026-03-05 2 0 1-613-555-1234\r\n"},
        BudgetCase{.name = "a number over its budget",
                   .config = "DAILY_NUMBER_LIMIT 2\r\n",
                   .counts = std::string(kHeading) + "2026-03-05 2 0 1-613-555-1234\r\n",
                   .dials = false,
                   .exitCode = kExitRefused,
                   .events = Then(kScreened, {"Call-back limit reached for this number."}),
                   .countsAfter = std::string(kHeading) + "2026-03-05 2 0 1-613-555-1234\r\n",
                   .filesAfter = {"CALLBACK.DAT"}},
        BudgetCase{
            .name = "the board's toll call-backs spent",
            .config = "DAILY_TOLL_LIMIT 1\r\n",
            .counts = std::string(kHeading) + "2026-03-05 1 1 1-416-555-0199\r\n",
            .toll = "1-613-555\r\n",
            .dials = false,
            .exitCode = kExitRefused,
            .events = Then(kScreened, {"Number listed as a toll call.", "Toll call-back limit reached for today."}),
            .filesAfter = {"CALLBACK.DAT"}},
        BudgetCase{.name = "a local number past a spent toll budget",
                   .config = "DAILY_TOLL_LIMIT 1\r\n",
                   .counts = std::string(kHeading) + "2026-03-05 1 1 1-416-555-0199\r\n",
                   .events = kPassed,
                   .countsAfter = std::string(kHeading) + "2026-03-05 1 1 1-416-555-0199\r\n" +
                                  "2026-03-05 1 0 1-613-555-1234\r\n"},
        BudgetCase{
            .name = "yesterday's call-backs count no more and are dropped",
            .config = "DAILY_NUMBER_LIMIT 1\r\nDAILY_TOLL_LIMIT 1\r\n",
            .counts = std::string(kHeading) + "2026-03-04 1 1 1-613-555-1234\r\n" + "2026-03-04 3 0 1-416-555-0199\r\n",
            .toll = "1-613-555\r\n",
            .events = Then(kScreened, {"Number listed as a toll call.", "Accepted number.", "Password generated.",
                                       "User supplied password.", "Hang up.", "Attempt 1: Dialing ...",
                                       "User supplied password.", "Verification passed."}),
            .countsAfter = std::string(kHeading) + "2026-03-05 1 1 1-613-555-1234\r\n"},
        // Midnight between the screening and the dial, and another node's
        // call-back to the number since: nothing is dialled.
        BudgetCase{.name = "the budget spent between the screening and the dial",
                   .config = "DAILY_NUMBER_LIMIT 1\r\n",
                   .counts = std::string(kHeading) + "2026-03-06 1 0 1-613-555-1234\r\n",
                   .dials = false,
                   .exitCode = kExitRefused,
                   .events = Then(kUpToTheHangUp, {"Call-back limit reached for this number."}),
                   .countsAfter = std::string(kHeading) + "2026-03-06 1 0 1-613-555-1234\r\n",
                   .day = &MidnightAfterTheScreening},
        BudgetCase{.name = "a count file that does not read",
                   .config = "DAILY_NUMBER_LIMIT 1\r\n",
                   .dials = false,
                   .exitCode = kExitRefused,
                   .events = Then(kScreened, {"Unable to read call-back count file."}),
                   .filesAfter = {"CALLBACK.DAT"},
                   .arrange = [](CallFixture& f) { f.tree.MakeDirectory("max/torvik/CALLBACK.DAT"); }},
        BudgetCase{.name = "a lock that cannot be made",
                   .config = "DAILY_TOLL_LIMIT 1\r\n",
                   .dials = false,
                   .exitCode = kExitRefused,
                   .events = Then(kUpToTheHangUp, {"Unable to update call-back count file."}),
                   .filesAfter = {"CALLBACK.LCK"},
                   .arrange = [](CallFixture& f) { f.tree.MakeDirectory("max/torvik/CALLBACK.LCK"); }}),
    [](const ::testing::TestParamInfo<BudgetCase>& info) {
      std::string name;
      for (char ch : info.param.name) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
      return name;
    });

}  // namespace
}  // namespace torvik
