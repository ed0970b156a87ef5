// verification_budget.cpp - the Verification's use of the daily call-back
// budget: the check in the screening, the count before the first dial, and
// what each logs, shows and ends on.
#include <string>

#include "board/callback_budget.h"
#include "programs/torvik/run_end.h"
#include "programs/torvik/verification.h"

namespace torvik {
namespace {

constexpr char kNumberSpentEvent[] = "Call-back limit reached for this number.";
constexpr char kTollSpentEvent[] = "Toll call-back limit reached for today.";
constexpr char kCannotReadEvent[] = "Unable to read call-back count file.";
constexpr char kCannotCountEvent[] = "Unable to update call-back count file.";

const char* SpentEvent(BudgetVerdict verdict) {
  return verdict == BudgetVerdict::kTollSpent ? kTollSpentEvent : kNumberSpentEvent;
}

}  // namespace

bool Verification::WithinCallBackBudget() {
  const CallBackLimits limits{Config.DAILY_NUMBER_LIMIT, Config.DAILY_TOLL_LIMIT};
  if (!limits.On()) return true;
  const BudgetResult result = CheckCallBack(BudgetFilesIn(Config.TRK_DIR), Number, TollCall, limits, daySource_());
  if (result.status != BudgetStatus::kDone) {
    // Counts that cannot be read cannot bound anything: no call-back.
    WriteCodedLine(kCannotReadEvent);
    LogLine(kCannotReadEvent);
    EndRun();
  }
  if (result.verdict == BudgetVerdict::kWithin) return true;
  LogLine(SpentEvent(result.verdict));
  return false;
}

void Verification::CountCallBack() {
  const CallBackLimits limits{Config.DAILY_NUMBER_LIMIT, Config.DAILY_TOLL_LIMIT};
  if (!limits.On()) return;
  const auto stop = [this] { return pendingSignal_ != nullptr && pendingSignal_() != 0; };
  const BudgetResult result = TakeCallBack(BudgetFilesIn(Config.TRK_DIR), Number, TollCall, limits, daySource_(), stop);
  if (result.status == BudgetStatus::kStopped) CheckSignals();  // ends the run as the signal says
  // The caller is off the line by now: the console and the log say why
  // nothing is dialled.
  const char* text = nullptr;
  if (result.status != BudgetStatus::kDone) {
    text = kCannotCountEvent;
  } else if (result.verdict != BudgetVerdict::kWithin) {
    // Another node took the last call-back since the screening (or the day
    // turned): refused as at the screening, the record holding the number.
    text = SpentEvent(result.verdict);
    User.SetVerifiedPhone(Number);
  } else {
    return;
  }
  services_.console.PutLine("");
  services_.console.PutLine(text);
  LogLine(text);
  EndRun();
}

}  // namespace torvik
