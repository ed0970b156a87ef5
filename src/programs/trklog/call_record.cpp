// call_record.cpp - a log's events gathered into calls and their outcomes.
#include "programs/trklog/call_record.h"

#include <utility>

namespace torvik {

void CallReader::Line(std::string_view line) {
  const std::optional<StampedLine> stamped = ParseLogLine(line);
  if (!stamped) {
    if (!line.empty()) ++unstamped_;
    return;
  }
  const int yearCount = calendar_.Step(stamped->stamp.month, stamped->stamp.day);
  const LogEvent event = ClassifyEvent(stamped->text);
  if (event == LogEvent::kOpen) {
    if (open_) Close(false, 0);
    open_ = true;
    call_ = CallRecord{};
    progress_ = Progress{};
    call_.month = stamped->stamp.month;
    call_.day = stamped->stamp.day;
    call_.yearCount = yearCount;
    call_.node = node_;
    if (const std::optional<RunFrame> frame = ParseRunFrame(stamped->text)) {
      call_.caller = std::string(frame->name);
      progress_.openPriv = frame->priv;
    }
    return;
  }
  if (!open_) return;  // before the first Open: a log that was cut at its start
  if (event == LogEvent::kClose) {
    const std::optional<RunFrame> frame = ParseRunFrame(stamped->text);
    Close(true, frame ? frame->priv : progress_.openPriv);
    return;
  }
  Event(event, stamped->text);
}

void CallReader::Decide(Outcome outcome) {
  if (progress_.decided || progress_.ended) return;
  progress_.decided = true;
  progress_.decision = outcome;
}

void CallReader::Event(LogEvent event, std::string_view text) {
  constexpr std::string_view kTranslated = "Number translated: ";
  Progress& p = progress_;
  switch (event) {
    case LogEvent::kNumberTranslated:
      call_.number = std::string(text.substr(kTranslated.size()));
      break;
    case LogEvent::kToll:
      call_.toll = true;
      break;
    case LogEvent::kCodeEntry:
      ++p.entries;
      ++p.entriesSinceDial;
      break;
    case LogEvent::kHangUp:
      p.hungUp = true;
      break;
    case LogEvent::kDial:
      ++call_.dials;
      p.entriesSinceDial = 0;
      break;
    case LogEvent::kPassed:
      if (!p.decided && !p.ended) p.passed = true;
      break;
    case LogEvent::kFailed:
      Decide(call_.dials > 0 && p.entriesSinceDial == 0 ? Outcome::kNoConnection : Outcome::kFailed);
      break;
    case LogEvent::kUnwanted:
    case LogEvent::kDuplicate:
      Decide(Outcome::kRefused);
      break;
    case LogEvent::kNumberLimit:
    case LogEvent::kTollLimit:
      Decide(Outcome::kOverLimit);
      break;
    case LogEvent::kAborted:
      Decide(Outcome::kAborted);
      break;
    case LogEvent::kHangUpFailed:
      Decide(Outcome::kHangUpFailed);
      break;
    case LogEvent::kDenied:
    case LogEvent::kFault:
      Decide(Outcome::kOther);
      break;
    case LogEvent::kCarrierLost:
    case LogEvent::kLineLost:
    case LogEvent::kTimeLimit:
    case LogEvent::kSignal:
      if (!p.ended) {
        p.ended = true;
        p.end = event == LogEvent::kCarrierLost ? Outcome::kCarrierLost
                : event == LogEvent::kLineLost  ? Outcome::kLineLost
                : event == LogEvent::kTimeLimit ? Outcome::kTimeLimit
                                                : Outcome::kSignal;
      }
      break;
    default:
      break;
  }
}

void CallReader::Close(bool closed, std::uint32_t closePriv) {
  const Progress& p = progress_;
  if (p.decided) {
    call_.outcome = p.decision;
  } else if (p.passed && !(p.ended && closed && closePriv == p.openPriv)) {
    // A pass stands unless the run ended before the record was raised.
    call_.outcome = Outcome::kPassed;
  } else if (p.ended) {
    call_.outcome = p.end;
  } else if (closed && p.entries > 0 && !p.hungUp) {
    call_.outcome = Outcome::kUnconfirmed;
  } else {
    call_.outcome = Outcome::kOther;
  }
  calls_.push_back(std::move(call_));
  call_ = CallRecord{};
  open_ = false;
}

std::vector<CallRecord> CallReader::Finish(const Date& modified) {
  for (CallRecord& call : calls_) {
    call.julianDay = JulianDay(call.month, call.day, calendar_.YearOf(call.yearCount, modified));
  }
  return std::move(calls_);
}

}  // namespace torvik
