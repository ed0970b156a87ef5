// log_calendar.cpp - years counted over a log's stamps, fixed by its modification date.
#include "programs/trklog/log_calendar.h"

namespace torvik {
namespace {

// Lines of nodes that share a log come at most moments out of order; a clock
// set right steps back by hours. A week back is neither.
constexpr int kSlackDays = 7;
constexpr int kDaysPerYear = 365;
constexpr int kDaysBefore[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
int DayOfYear(unsigned month, unsigned day) {
  return month >= 1 && month <= 12 ? kDaysBefore[month - 1] + static_cast<int>(day) : 0;
}

// +1 for a step into the next year, -1 for one back into the last, else 0.
int YearStep(int fromDay, int toDay) {
  const int step = toDay - fromDay;
  if (step < -kSlackDays) return 1;
  if (step > kDaysPerYear - kSlackDays) return -1;
  return 0;
}

}  // namespace

int LogCalendar::Step(std::uint8_t month, std::uint8_t day) noexcept {
  const int dayOfYear = DayOfYear(month, day);
  if (started_) yearCount_ += YearStep(dayOfYear_, dayOfYear);
  started_ = true;
  dayOfYear_ = dayOfYear;
  return yearCount_;
}

std::uint16_t LogCalendar::YearOf(int yearCount, const Date& modified) const noexcept {
  int lastYear = modified.year;
  // The file was written at its last line or later: a line later in the
  // year than that date was written the year before.
  if (started_ && dayOfYear_ > DayOfYear(modified.month, modified.day)) --lastYear;
  return static_cast<std::uint16_t>(lastYear - (yearCount_ - yearCount));
}

}  // namespace torvik
