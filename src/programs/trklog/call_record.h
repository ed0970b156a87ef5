// call_record.h - the calls of one log: each run of the door from its Open
// line to its Close line, with the outcome its events give.
//
// One outcome a call, the first event that decides it:
//   passed         "Verification passed." (and the level raised at the Close)
//   failed         "Verification failed." after a code typed on the call-back
//   no connection  "Verification failed." with no code typed since the dial
//   refused        the unwanted list, or another user's number
//   over limit     the day's call-back budget, at the screening or the dial
//   aborted        Esc at a prompt
//   unconfirmed    the code typed wrong before the hang-up, then the end
//   time limit, carrier lost, line lost, hang-up failed, signal
//   other          refused as verified or local, a missing file, no number
// A "Verification passed." followed by a lost carrier (or time, line,
// signal) and a Close line whose level is the Open line's is that end: the
// caller left during the pass screen, before the record was raised.
//
// An Open line while a call is open ends that call where its log ends (a
// door killed); a call still open at the log's end is not counted: it may be
// on line now. Lines before the first Open belong to no call. Pure: no I/O.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "programs/trklog/log_calendar.h"
#include "programs/trklog/log_line.h"

namespace torvik {

enum class Outcome {
  kPassed,
  kFailed,
  kNoConnection,
  kRefused,
  kOverLimit,
  kAborted,
  kUnconfirmed,
  kTimeLimit,
  kCarrierLost,
  kLineLost,
  kHangUpFailed,
  kSignal,
  kOther,
};
inline constexpr int kOutcomes = static_cast<int>(Outcome::kOther) + 1;

struct CallRecord {
  std::uint8_t month = 0;  // of the Open line
  std::uint8_t day = 0;
  int yearCount = 0;           // LogCalendar's
  std::int32_t julianDay = 0;  // once the log's years are known
  std::uint8_t node = 0;
  std::string caller;
  std::string number;  // as screened and dialled; "" when none got that far
  bool toll = false;
  int dials = 0;  // "Attempt" lines
  Outcome outcome = Outcome::kOther;
};

// Reads one log's lines in order.
class CallReader {
 public:
  explicit CallReader(std::uint8_t node) : node_(node) {}
  // One whole line, without its line end.
  void Line(std::string_view line);
  // At the log's end, its modification date known: the calls with their
  // days. A call still open is left out (see StillOpen).
  std::vector<CallRecord> Finish(const Date& modified);

  bool StillOpen() const noexcept { return open_; }
  std::size_t UnstampedLines() const noexcept { return unstamped_; }

 private:
  struct Progress {
    bool passed = false;
    bool decided = false;
    Outcome decision = Outcome::kOther;
    bool ended = false;  // carrier, time, line or signal
    Outcome end = Outcome::kOther;
    bool hungUp = false;
    int entries = 0;  // codes typed
    int entriesSinceDial = 0;
    std::uint32_t openPriv = 0;
  };
  void Event(LogEvent event, std::string_view text);
  void Decide(Outcome outcome);
  void Close(bool closed, std::uint32_t closePriv);

  std::uint8_t node_;
  LogCalendar calendar_;
  std::vector<CallRecord> calls_;
  CallRecord call_;
  Progress progress_;
  bool open_ = false;
  std::size_t unstamped_ = 0;
};

}  // namespace torvik
