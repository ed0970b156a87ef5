// log_calendar.h - the years of a log's stamps, which carry none.
//
// A log only grows, so its stamps go forward in time, and a step back in the
// calendar is a new year: Mar 03 after Dec 30 is the March after, and so is
// Mar 03 after Mar 20. Lines of nodes that share a log may come a moment out
// of order at midnight (a line stamped 23:59:59 written just after one
// stamped 00:00:00), and a clock set right steps back by hours: a step back
// of a week or less stays in its year, and a step forward of all but a week
// (Dec 31 just after Jan 01) is such a step back over New Year's Eve. The
// last line's year is the year of the file's modification date, or the one
// before when that date lies earlier in the year than the line (a line of
// Dec 31 in a file last written on Jan 1). A log that stood unused for a
// whole year, or was last written a year or more after its last line, cannot
// tell it: its years then read too late. Pure: no I/O.
#pragma once

#include <cstdint>

#include "support/dates.h"

namespace torvik {

class LogCalendar {
 public:
  // The next stamp in the log's order; the year count it belongs to, counted
  // from the first line's year as 0.
  int Step(std::uint8_t month, std::uint8_t day) noexcept;
  // Once every line has been stepped: the calendar year of a year count, the
  // file last written on `modified`. A log without lines has that year.
  std::uint16_t YearOf(int yearCount, const Date& modified) const noexcept;

 private:
  bool started_ = false;
  int dayOfYear_ = 0;  // the last stamp's, in a year without 29 February
  int yearCount_ = 0;
};

}  // namespace torvik
