// The years of a log's stamps: counted over the steps back in the calendar,
// the last line's fixed by the file's modification date.
#include "programs/trklog/log_calendar.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace torvik {
namespace {

TEST(LogCalendar, YearsFromTheStampsAndTheModificationDate) {
  using MonthDay = std::pair<int, int>;
  struct Case {
    const char* what;
    std::vector<MonthDay> stamps;
    Date modified;
    std::vector<int> years;  // of each stamp
  };
  const Case cases[] = {
      {"one day", {{3, 5}, {3, 5}}, {3, 5, 2026}, {2026, 2026}},
      {"written again later that year", {{3, 5}}, {11, 2, 2026}, {2026}},
      {"over New Year", {{12, 30}, {12, 31}, {1, 1}, {3, 3}}, {3, 3, 2027}, {2026, 2026, 2027, 2027}},
      {"two New Years", {{11, 1}, {2, 1}, {11, 1}, {2, 1}}, {2, 1, 2028}, {2026, 2027, 2027, 2028}},
      // The last line later in the year than the file's date: the year before.
      {"last written on New Year's Day", {{12, 31}}, {1, 1, 2027}, {2026}},
      // Two nodes' lines a moment apart at midnight: no year in between.
      {"lines out of order at midnight", {{3, 6}, {3, 5}, {3, 6}}, {3, 6, 2026}, {2026, 2026, 2026}},
      {"and at New Year", {{1, 1}, {12, 31}, {1, 1}, {1, 2}}, {1, 2, 2027}, {2027, 2026, 2027, 2027}},
      // A clock set right by a day stays in its year; more than a week back
      // is the next year.
      {"a clock set back a day", {{3, 6}, {3, 5}, {3, 7}}, {3, 7, 2026}, {2026, 2026, 2026}},
      {"eight days back", {{3, 13}, {3, 5}}, {3, 5, 2027}, {2026, 2027}},
      {"a week back", {{3, 12}, {3, 5}}, {3, 5, 2026}, {2026, 2026}},
  };
  for (const Case& c : cases) {
    LogCalendar calendar;
    std::vector<int> counts;
    for (const MonthDay& stamp : c.stamps) {
      counts.push_back(calendar.Step(static_cast<std::uint8_t>(stamp.first), static_cast<std::uint8_t>(stamp.second)));
    }
    std::vector<int> years;
    for (int count : counts) years.push_back(calendar.YearOf(count, c.modified));
    EXPECT_EQ(years, c.years) << c.what;
  }
  EXPECT_EQ(LogCalendar().YearOf(0, {6, 1, 2026}), 2026);
}

}  // namespace
}  // namespace torvik
