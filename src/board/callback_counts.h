// callback_counts.h - the call-backs of one day, as the count file
// (CALLBACK.DAT) holds them, and the daily budget judged on them.
//
// The budget is two limits of TORVIK.CFG, each 0 for none: call-backs to one
// number in a day (DAILY_NUMBER_LIMIT), and toll call-backs in a day for the
// whole board (DAILY_TOLL_LIMIT). A call-back counts when the door begins to
// dial it, whether it connects or not; a refused number never counts. A day
// is the local calendar day, the one the log's lines carry.
//
// The file is text, CR LF line ends, one line for each number called back on
// the day it was last written:
//
//   ; call-backs of one day, kept by torvik: date, call-backs, toll call-backs, number
//   2026-03-05 2 0 1-613-555-1234
//   2026-03-05 1 1 1-416-555-0199
//
// the date as YYYY-MM-DD, the call-backs to the number, how many of them were
// toll calls, and the number as dialled (the rest of the line, so it may hold
// what a translation put in it). Lines of another day are dropped as the file
// is read, and so are lines of no such form (a ";" comment, a line edited by
// hand), which are counted so that trkcheck can name them. Pure: no I/O.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/pstring.h"

namespace torvik {

struct CallBackLimits {
  std::uint16_t perNumber = 0;  // call-backs to one number a day; 0: no limit
  std::uint16_t toll = 0;       // toll call-backs a day, the board's; 0: no limit
  bool On() const noexcept { return perNumber != 0 || toll != 0; }
};

struct NumberCallBacks {
  PString number;
  std::uint32_t callBacks = 0;
  std::uint32_t tollCallBacks = 0;  // of callBacks
};

struct CallBackCounts {
  std::int32_t day = 0;                  // julian day number
  std::vector<NumberCallBacks> numbers;  // in the order first counted
  std::size_t otherDays = 0;             // lines of another day, dropped
  std::size_t unreadLines = 0;           // lines of no known form, dropped (comments not counted)

  std::uint32_t CallBacksTo(const PString& number) const noexcept;
  std::uint32_t TollCallBacks() const noexcept;  // the board's, that day
};

enum class BudgetVerdict {
  kWithin,       // a call-back may be made
  kNumberSpent,  // the number has had its call-backs today
  kTollSpent,    // the board has made its toll call-backs today
};
BudgetVerdict JudgeCallBack(const CallBackCounts& counts, const PString& number, bool toll,
                            const CallBackLimits& limits) noexcept;
// One more call-back to number (a toll call or not); counts never wrap.
void CountCallBack(CallBackCounts& counts, const PString& number, bool toll);

// The counts of `day` in the file's text.
CallBackCounts ParseCallBackCounts(std::string_view text, std::int32_t day);
// The file's text for the counts: the opening comment, then a line a number.
std::string FormatCallBackCounts(const CallBackCounts& counts);

}  // namespace torvik
