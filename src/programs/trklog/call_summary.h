// call_summary.h - the calls of every log counted: by day, by number called
// back, and the callers who failed more than once. Pure: no I/O.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "programs/trklog/call_record.h"

namespace torvik {

struct DayTally {
  std::int32_t julianDay = 0;  // 0 in the total
  int calls = 0;
  std::array<int, kOutcomes> outcomes{};  // by Outcome; they add up to calls
  int toll = 0;                           // calls to a toll number, whatever their outcome
  int Of(Outcome outcome) const { return outcomes[static_cast<int>(outcome)]; }
};

// A number that was called back or refused by the budget.
struct NumberTally {
  std::string number;
  int callBacks = 0;  // calls that dialled it
  int dials = 0;      // their dial attempts
  int passed = 0;
  int failed = 0;
  int noConnection = 0;
  int overLimit = 0;  // calls refused by the budget
};

struct CallerTally {
  std::string caller;
  int calls = 0;
  int failures = 0;  // failed, no connection, unconfirmed
  std::string lastNumber;
};

struct Summary {
  std::vector<DayTally> days;  // in order, only days with calls
  DayTally total;
  std::vector<NumberTally> numbers;  // most call-backs first (then most refusals, then by number)
  std::vector<CallerTally> callers;  // failed more than once; most failures first, then by name
};

// The calls from sinceDay on (0: all); calls may come from several logs in
// any order.
Summary Summarise(std::vector<CallRecord> calls, std::int32_t sinceDay);

}  // namespace torvik
