// log_line.cpp - the log line's stamp, its event texts, the Open and Close frame.
#include "programs/trklog/log_line.h"

#include <array>

namespace torvik {
namespace {

constexpr std::string_view kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
// "+ DD NNN HH:MM:SS TRK  ": every stamp is this long.
constexpr std::string_view kStampShape = "+ dd MMM hh:mm:ss TRK  ";

bool TwoDigits(std::string_view text, std::size_t at, unsigned& value) {
  const char a = text[at];
  const char b = text[at + 1];
  if (a < '0' || a > '9' || b < '0' || b > '9') return false;
  value = static_cast<unsigned>((a - '0') * 10 + (b - '0'));
  return true;
}

struct EventText {
  std::string_view text;
  bool whole;  // the whole text, or its beginning
  LogEvent event;
};

// In the order torvik(1) lists them; a beginning is tried only where no
// whole text matched.
constexpr std::array kEvents{
    EventText{"Open ", false, LogEvent::kOpen},
    EventText{"Close ", false, LogEvent::kClose},
    EventText{"Denied verification: ", false, LogEvent::kDenied},
    EventText{"User supplied number: ", false, LogEvent::kNumberTyped},
    EventText{"Number translated: ", false, LogEvent::kNumberTranslated},
    EventText{"Number found in unwanted list.", true, LogEvent::kUnwanted},
    EventText{"Duplicate phone number (", false, LogEvent::kDuplicate},
    EventText{"Number listed as a toll call.", true, LogEvent::kToll},
    EventText{"Call-back limit reached for this number.", true, LogEvent::kNumberLimit},
    EventText{"Toll call-back limit reached for today.", true, LogEvent::kTollLimit},
    EventText{"No valid number after ", false, LogEvent::kFault},
    EventText{"Accepted number.", true, LogEvent::kAccepted},
    EventText{"Unable to ", false, LogEvent::kFault},
    EventText{"Out of file descriptors", false, LogEvent::kFault},
    EventText{"Password generated", false, LogEvent::kCodeShown},
    EventText{"User supplied password", false, LogEvent::kCodeEntry},
    EventText{"User aborted verification.", true, LogEvent::kAborted},
    EventText{"Hang up.", true, LogEvent::kHangUp},
    EventText{"Hang-up failed: carrier still present.", true, LogEvent::kHangUpFailed},
    EventText{"Attempt ", false, LogEvent::kDial},
    EventText{"Response: ", false, LogEvent::kDialNote},
    EventText{"No dial tone", false, LogEvent::kDialNote},
    EventText{"No modem result after ", false, LogEvent::kDialNote},
    EventText{"Adding user to unwanted file.", true, LogEvent::kDialNote},
    EventText{"Verification passed.", true, LogEvent::kPassed},
    EventText{"Verification failed.", true, LogEvent::kFailed},
    EventText{"Carrier lost.", true, LogEvent::kCarrierLost},
    EventText{"Line lost.", true, LogEvent::kLineLost},
    EventText{"Time limit.", true, LogEvent::kTimeLimit},
    EventText{"Ended by signal ", false, LogEvent::kSignal},
};

}  // namespace

std::optional<StampedLine> ParseLogLine(std::string_view line) noexcept {
  if (line.size() < kStampShape.size()) return std::nullopt;
  if (line.substr(0, 2) != "+ " || line[4] != ' ' || line[8] != ' ' || line[11] != ':' || line[14] != ':' ||
      line.substr(17, 6) != " TRK  ") {
    return std::nullopt;
  }
  unsigned day = 0, hour = 0, minute = 0, second = 0;
  if (!TwoDigits(line, 2, day) || !TwoDigits(line, 9, hour) || !TwoDigits(line, 12, minute) ||
      !TwoDigits(line, 15, second)) {
    return std::nullopt;
  }
  unsigned month = 0;
  for (unsigned m = 0; m < std::size(kMonths); ++m) {
    if (line.substr(5, 3) == kMonths[m]) month = m + 1;
  }
  if (month == 0 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 59) return std::nullopt;
  StampedLine stamped;
  stamped.stamp.day = static_cast<std::uint8_t>(day);
  stamped.stamp.month = static_cast<std::uint8_t>(month);
  stamped.stamp.seconds = static_cast<std::int32_t>((hour * 60 + minute) * 60 + second);
  stamped.text = line.substr(kStampShape.size());
  return stamped;
}

LogEvent ClassifyEvent(std::string_view text) noexcept {
  for (const EventText& event : kEvents) {
    if (event.whole ? text == event.text : text.starts_with(event.text)) return event.event;
  }
  return LogEvent::kUnknown;
}

std::optional<RunFrame> ParseRunFrame(std::string_view text) noexcept {
  constexpr std::string_view kPriv = " (Priv ";
  const std::size_t comma = text.find(", ");
  const std::size_t priv = text.rfind(kPriv);
  if (comma == std::string_view::npos || priv == std::string_view::npos || priv < comma + 2 || !text.ends_with(')')) {
    return std::nullopt;
  }
  const std::string_view digits = text.substr(priv + kPriv.size(), text.size() - priv - kPriv.size() - 1);
  constexpr std::size_t kMostDigits = 5;  // a 16-bit level
  if (digits.empty() || digits.size() > kMostDigits) return std::nullopt;
  std::uint32_t level = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    level = level * 10 + static_cast<std::uint32_t>(c - '0');
  }
  return RunFrame{text.substr(comma + 2, priv - comma - 2), level};
}

}  // namespace torvik
