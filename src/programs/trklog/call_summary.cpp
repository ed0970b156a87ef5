// call_summary.cpp - calls counted by day, number and caller.
#include "programs/trklog/call_summary.h"

#include <algorithm>
#include <map>

namespace torvik {
namespace {

bool IsFailure(Outcome outcome) {
  return outcome == Outcome::kFailed || outcome == Outcome::kNoConnection || outcome == Outcome::kUnconfirmed;
}

void Count(DayTally& tally, const CallRecord& call) {
  ++tally.calls;
  ++tally.outcomes[static_cast<int>(call.outcome)];
  if (call.toll) ++tally.toll;
}

}  // namespace

Summary Summarise(std::vector<CallRecord> calls, std::int32_t sinceDay) {
  // Calls of one day in the order of their logs: only the day matters here.
  std::stable_sort(calls.begin(), calls.end(),
                   [](const CallRecord& a, const CallRecord& b) { return a.julianDay < b.julianDay; });
  Summary summary;
  std::map<std::string, NumberTally> numbers;
  std::map<std::string, CallerTally> callers;
  for (const CallRecord& call : calls) {
    if (call.julianDay < sinceDay) continue;
    if (summary.days.empty() || summary.days.back().julianDay != call.julianDay) {
      summary.days.push_back(DayTally{});
      summary.days.back().julianDay = call.julianDay;
    }
    Count(summary.days.back(), call);
    Count(summary.total, call);

    if (!call.number.empty() && (call.dials > 0 || call.outcome == Outcome::kOverLimit)) {
      NumberTally& number = numbers[call.number];
      number.number = call.number;
      if (call.dials > 0) ++number.callBacks;
      number.dials += call.dials;
      number.passed += call.outcome == Outcome::kPassed;
      number.failed += call.outcome == Outcome::kFailed;
      number.noConnection += call.outcome == Outcome::kNoConnection;
      number.overLimit += call.outcome == Outcome::kOverLimit;
    }

    CallerTally& caller = callers[call.caller];
    caller.caller = call.caller;
    ++caller.calls;
    caller.failures += IsFailure(call.outcome);
    if (!call.number.empty()) caller.lastNumber = call.number;
  }
  for (auto& [key, number] : numbers) summary.numbers.push_back(std::move(number));
  std::stable_sort(summary.numbers.begin(), summary.numbers.end(), [](const NumberTally& a, const NumberTally& b) {
    if (a.callBacks != b.callBacks) return a.callBacks > b.callBacks;
    return a.overLimit > b.overLimit;
  });
  for (auto& [key, caller] : callers) {
    if (caller.failures > 1) summary.callers.push_back(std::move(caller));
  }
  std::stable_sort(summary.callers.begin(), summary.callers.end(),
                   [](const CallerTally& a, const CallerTally& b) { return a.failures > b.failures; });
  return summary;
}

}  // namespace torvik
