// log_line.h - one line of the activity log read back: its stamp, the event
// its text names, and the caller named by an Open or a Close line.
//
// A line as the door writes it: "+ 05 Mar 09:07:03 TRK  " and the event text
// (board/activity_log.h); the stamp has no year. The events are told by the
// texts torvik(1) lists under THE LOG, matched whole or by their fixed
// beginning; a text of none of them is kUnknown, so that an event of a
// later door is passed over rather than misread. Pure: no I/O.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace torvik {

struct LogStamp {
  std::uint8_t day = 0;    // 1-31
  std::uint8_t month = 0;  // 1-12
  std::int32_t seconds = 0;
};

struct StampedLine {
  LogStamp stamp;
  std::string_view text;  // the event text, into the line
};

// The line without its line end; nothing for a line of no such form (the
// empty line after a Close line among them).
std::optional<StampedLine> ParseLogLine(std::string_view line) noexcept;

enum class LogEvent {
  kOpen,
  kClose,
  kDenied,            // already verified, local console
  kNumberTyped,       // "User supplied number: "
  kNumberTranslated,  // "Number translated: ": the number screened and dialled
  kUnwanted,
  kDuplicate,
  kToll,
  kNumberLimit,  // the number's call-backs spent today
  kTollLimit,    // the board's toll call-backs spent today
  kAccepted,
  kCodeShown,  // "Password generated"
  kCodeEntry,  // "User supplied password"
  kAborted,
  kHangUp,
  kHangUpFailed,
  kDial,      // "Attempt n: Dialing ..."
  kDialNote,  // a modem response, the dial tone or result caps, the unwanted list's notes
  kPassed,
  kFailed,
  kCarrierLost,
  kLineLost,
  kTimeLimit,
  kSignal,
  kFault,  // a list, the user file or the count file that failed, no valid number: the run ended
  kUnknown,
};
LogEvent ClassifyEvent(std::string_view text) noexcept;

// The caller and level of an Open or a Close text ("Open TORVIK v1.0,
// Pat Caller (Priv 10)"): the name between the first ", " and the last
// " (Priv ", the level after it; nothing when the text is of no such form.
struct RunFrame {
  std::string_view name;
  std::uint32_t priv = 0;
};
std::optional<RunFrame> ParseRunFrame(std::string_view text) noexcept;

}  // namespace torvik
