// Dates and times: pictures, julian day numbers both ways, parsed and packed DOS dates.
#include "support/dates.h"

#include <gtest/gtest.h>

#include <string>

namespace torvik {
namespace {

TEST(MonthNameTest, NamesTheTwelveMonths) {
  EXPECT_STREQ(MonthName(1), "January");
  EXPECT_STREQ(MonthName(9), "September");
  EXPECT_STREQ(MonthName(12), "December");
  EXPECT_STREQ(MonthName(0), "");
  EXPECT_STREQ(MonthName(13), "");
}

TEST(FormatDateTest, PicturesGiveTheirPieces) {
  struct Case {
    const char* picture;
    Date date;
    std::string result;
  };
  const Date christmas{12, 25, 1996};
  const Date march5{3, 5, 1996};
  const Case cases[] = {
      {"+ DD NNN ", christmas, "+ 25 Dec "},
      {"MM/DD ", christmas, "12/25 "},
      {"m/d/y", christmas, "12/25/1996"},
      {"n d, YYYY", christmas, "December 25, 1996"},
      {"DD-NNN-YY", march5, "05-Mar-96"},
      {"M/D/YY", christmas, "2/5/96"},
      {"NNNNNNNNNN", march5, "March     "},
      {"m/d/y", march5, "3/5/1996"},
      {"nn dd", march5, "March 5"},  // a lower-case run gives its value once
      {"YYYYYY", march5, "001996"},
      {"hH:aA sS", march5, "hH:aA sS"},  // time letters mean nothing here
      {"", christmas, ""},
      {"DD   ", christmas, "25   "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatDate(c.date.month, c.date.day, c.date.year, c.picture), c.result) << '"' << c.picture << '"';
  }
}

TEST(FormatTimeTest, PicturesGiveTheirPieces) {
  struct Case {
    const char* picture;
    TimeOfDay time;
    std::string result;
  };
  const TimeOfDay afternoon{13, 45, 2};
  const Case cases[] = {
      {"HH:MM:SS ", afternoon, "13:45:02 "}, {"h:MM a", afternoon, "13:45 p"},  {"RR:MM A", afternoon, "01:45 P"},
      {"RR:MM A", {12, 0, 0}, "00:00 P"},    {"RR:MM A", {0, 5, 9}, "00:05 A"}, {"r:mm:ss aa", afternoon, "1:45:2 p"},
      {"r:mm a", {11, 59, 59}, "11:59 a"},   {"AAA", {23, 0, 0}, "P"},          {"H", afternoon, "3"},
      {"NN DD YY", afternoon, "NN DD YY"},  // date letters mean nothing here
      {"HHHH", {7, 0, 0}, "0007"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatTime(c.time.hour, c.time.minute, c.time.second, c.picture), c.result) << '"' << c.picture << '"';
  }
}

TEST(FormatTest, ResultsAreCutAt255) {
  PString wide(std::string(200, 'Y') + std::string(55, '-'));
  PString result = FormatDate(1, 2, 1996, wide);
  EXPECT_EQ(result.size(), 255u);
  EXPECT_EQ(result, std::string(196, '0') + "1996" + std::string(55, '-'));

  PString names(std::string(30, 'n') + std::string(30, 'x') + std::string(30, 'n'));
  // Each 'n' run is "September" once; 'x' is copied: never more than 255 in all.
  EXPECT_EQ(FormatDate(9, 1, 1996, names), "September" + std::string(30, 'x') + "September");

  PString many;
  for (int i = 0; i < 127; ++i) many.append("nx");
  PString repeated = FormatDate(9, 1, 1996, many);
  EXPECT_EQ(repeated.size(), 255u);
  EXPECT_EQ(repeated.view().substr(0, 10), "Septemberx");
}

TEST(JulianDayTest, KnownDatesAndBack) {
  struct Case {
    Date date;
    std::int32_t julian;
  };
  const Case cases[] = {
      {{1, 1, 2000}, 2451545},  {{12, 25, 1996}, 2450443}, {{10, 15, 1582}, 2299161},
      {{10, 4, 1582}, 2299160}, {{1, 1, 1}, 1721424},      {{2, 29, 2000}, 2451604},
      {{3, 1, 1900}, 2415080},  {{12, 31, 2107}, 2490990}, {{1, 1, 1980}, 2444240},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(JulianDay(c.date.month, c.date.day, c.date.year), c.julian)
        << c.date.month << '/' << c.date.day << '/' << c.date.year;
    EXPECT_EQ(CalendarDate(c.julian), c.date) << c.julian;
  }
}

// The days of a month in the calendar the formulas follow: Julian until
// 4 October 1582, Gregorian from 15 October 1582.
unsigned DaysIn(unsigned month, unsigned year) {
  static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = year <= 1582 ? year % 4 == 0 : (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

// The day after d in that calendar.
Date NextDay(Date d) {
  if (d == Date{10, 4, 1582}) return Date{10, 15, 1582};
  if (d.day < DaysIn(d.month, d.year)) return Date{d.month, static_cast<std::uint16_t>(d.day + 1), d.year};
  if (d.month < 12) return Date{static_cast<std::uint16_t>(d.month + 1), 1, d.year};
  return Date{1, 1, static_cast<std::uint16_t>(d.year + 1)};
}

TEST(JulianDayTest, EveryDayFromYear1To9999RoundTripsAndFollowsTheCalendar) {
  const std::int32_t first = JulianDay(1, 1, 1);
  const std::int32_t last = JulianDay(12, 31, 9999);
  Date expected{1, 1, 1};
  int failures = 0;
  for (std::int32_t j = first; j <= last && failures < 5; ++j) {
    Date got = CalendarDate(j);
    if (got != expected || JulianDay(got.month, got.day, got.year) != j) {
      ADD_FAILURE() << "julian " << j << " gives " << got.month << '/' << got.day << '/' << got.year << ", expected "
                    << expected.month << '/' << expected.day << '/' << expected.year;
      ++failures;
    }
    expected = NextDay(expected);
  }
}

TEST(JulianDayTest, AnyJulianNumberGivesADayOfTheCalendar) {
  // From 1 March of year 0, where the formulas' leap days begin, to the last
  // year that 16 bits hold, every number is a day of the calendar and comes
  // back from it.
  EXPECT_EQ(JulianDay(3, 1, 0), 1721118);
  const std::int32_t first = JulianDay(3, 1, 0);
  const std::int32_t last = JulianDay(12, 31, 65535);
  for (std::int32_t j = first; j <= last; j += 997) {
    const Date d = CalendarDate(j);
    ASSERT_TRUE(d.month >= 1 && d.month <= 12 && d.day >= 1 && d.day <= DaysIn(d.month, d.year))
        << j << " gives " << d.month << '/' << d.day << '/' << d.year;
    ASSERT_EQ(JulianDay(d.month, d.day, d.year), j) << d.month << '/' << d.day << '/' << d.year;
  }
  // From day 0 to the largest number the year wraps in its 16 bits outside
  // them, but the month and the day are still a month and a day.
  for (std::int64_t j = 0; j <= INT32_MAX; j += 9973) {
    const Date d = CalendarDate(static_cast<std::int32_t>(j));
    ASSERT_TRUE(d.month >= 1 && d.month <= 12 && d.day >= 1 && d.day <= 31)
        << j << " gives " << d.month << '/' << d.day << '/' << d.year;
  }
  EXPECT_EQ(CalendarDate(INT32_MAX), (Date{6, 3, 42194}));
  // Negative numbers, and months and days out of range, mean nothing, but
  // they are computed quietly (the sanitizer run holds them to that).
  for (std::int32_t j : {INT32_MIN, -1}) (void)CalendarDate(j);
  (void)JulianDay(65535, 65535, 65535);
}

TEST(DateToStrTest, ZeroIsNoDate) {
  EXPECT_EQ(DateToStr(0, "MM/DD/YY"), "");
  EXPECT_EQ(DateToStr(0, ""), "");
  EXPECT_EQ(DateToStr(2450443, "+ DD NNN "), "+ 25 Dec ");
  EXPECT_EQ(DateToStr(2451545, "m/d/y"), "1/1/2000");
}

TEST(TimeTest, SecondsAndBack) {
  EXPECT_EQ(TimeToSeconds(0, 0, 0), 0);
  EXPECT_EQ(TimeToSeconds(1, 2, 5), 3725);
  EXPECT_EQ(TimeToSeconds(23, 59, 59), 86399);
  EXPECT_EQ(TimeToSeconds(255, 255, 255), 255 * 3600 + 255 * 60 + 255);

  struct Case {
    std::int32_t seconds;
    TimeOfDay time;
  };
  const Case cases[] = {
      {0, {0, 0, 0}},     {3725, {1, 2, 5}},   {86399, {23, 59, 59}},   {86400, {0, 0, 0}},        {90061, {1, 1, 1}},
      {-1, {23, 59, 59}}, {-86400, {0, 0, 0}}, {INT32_MAX, {3, 14, 7}}, {INT32_MIN, {20, 45, 52}},
  };
  for (const Case& c : cases) EXPECT_EQ(SecondsToTime(c.seconds), c.time) << c.seconds;

  EXPECT_EQ(TimeToStr(3725, "HH:MM:SS"), "01:02:05");
  EXPECT_EQ(TimeToStr(90061, "HH:MM:SS "), "01:01:01 ");
}

TEST(ParseDateTest, ReadsUpToThreeNumbers) {
  const Date today{7, 14, 2026};
  struct Case {
    const char* text;
    Date date;
  };
  const Case cases[] = {
      {"12/25/96", {12, 25, 96}},
      {"25", {7, 25, 2026}},
      {"12.25", {12, 25, 2026}},
      {"12-25-96", {7, 12, 2026}},  // one run, the day 12
      {"", {7, 14, 2026}},
      {"no date", {7, 14, 2026}},
      {"0/0/0", {7, 14, 2026}},
      {"0/25", {14, 25, 2026}},  // the month takes the day it finds: today's
      {"-5/3", {14, 3, 2026}},   // a run from '-' has the value 0
      {"12/31/1996", {12, 31, 1996}},
      {" 3 / 9 / 2030 trailing 77", {3, 9, 2030}},
      {"1/2/3/4", {1, 2, 3}},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseDate(c.text, today), c.date) << '"' << c.text << '"';
}

TEST(DosDateTest, PacksFromYear1980) {
  EXPECT_EQ(PackDosDate(12, 31, 96), 0x219F);
  EXPECT_EQ(PackDosDate(1, 1, 80), 0x0021);
  EXPECT_EQ(PackDosDate(12, 31, 207), 0xFF9F);
  EXPECT_EQ(PackDosDate(1, 1, 100), (20 << 9) | (1 << 5) | 1);
  // Added, not masked: a year below 1980 wraps in 16 bits.
  EXPECT_EQ(PackDosDate(1, 1, 79), static_cast<std::uint16_t>(-512 + 33));
}

TEST(DosDateTest, UnpacksItsFields) {
  EXPECT_EQ(UnpackDosDate(0x219F), (Date{12, 31, 1996}));
  EXPECT_EQ(UnpackDosDate(0x0021), (Date{1, 1, 1980}));
  EXPECT_EQ(UnpackDosDate(0xFF9F), (Date{12, 31, 2107}));
  EXPECT_EQ(UnpackDosDate(0), (Date{0, 0, 1980}));
  // A day past 31 was added into the month: what a board reads back.
  EXPECT_EQ(UnpackDosDate(PackDosDate(12, 40, 96)), (Date{13, 8, 1996}));
}

TEST(DosDateTest, SettingsPackTheYearTheyName) {
  const Date today{7, 14, 2026};
  const std::uint32_t endOf2026 = (46u << 9) | (12u << 5) | 31u;
  struct Case {
    const char* text;
    std::uint32_t packed;
  };
  const Case cases[] = {
      {"12/31/96", 0x219F},
      {"12/31/1996", 0x219F},
      {"12/31/26", endOf2026},
      {"12/31/2026", endOf2026},
      {"12/31", endOf2026},  // today's year
      {"1/1/80", 0x0021},
      {"1/1/1980", 0x0021},
      {"1/1/01", (21u << 9) | (1u << 5) | 1u},      // 2001
      {"1/1/00", (46u << 9) | (1u << 5) | 1u},      // a year of 0 is no year: today's
      {"12/31/79", (99u << 9) | (12u << 5) | 31u},  // 2079
      {"12/31/2107", 0xFF9F},
      {"", (46u << 9) | (7u << 5) | 14u},  // today
  };
  for (const Case& c : cases) {
    std::uint32_t got = DosDateFromText(c.text, today);
    EXPECT_EQ(got, c.packed) << '"' << c.text << '"';
    EXPECT_EQ(got >> 16, 0u);
  }
}

// What a sysop may write that no packed date can hold, and its neighbours.
TEST(DosDateTest, CalendarDatesAreTheOnesAPackedDateHolds) {
  const Date today{7, 14, 2026};
  struct Case {
    const char* text;
    Date named;
    bool holds;
  };
  const Case cases[] = {
      {"12/31/96", {12, 31, 1996}, true},  {"2/29/2024", {2, 29, 2024}, true},    {"2/29/2000", {2, 29, 2000}, true},
      {"2/29/2100", {2, 29, 2100}, false},  // not a leap year
      {"2/30/26", {2, 30, 2026}, false},   {"4/31/26", {4, 31, 2026}, false},     {"13/45/26", {13, 45, 2026}, false},
      {"1/33/26", {1, 33, 2026}, false},  // would pack as 2/1
      {"31/12/96", {31, 12, 1996}, false}, {"1/1/80", {1, 1, 1980}, true},        {"12/31/2107", {12, 31, 2107}, true},
      {"1/1/2108", {1, 1, 2108}, false},   {"12/31/1979", {12, 31, 1979}, false}, {"6/1/500", {6, 1, 2400}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const Date named = DosDateOfText(c.text, today);
    EXPECT_EQ(named, c.named);
    EXPECT_EQ(IsDosCalendarDate(named), c.holds);
    if (c.holds) {
      EXPECT_EQ(UnpackDosDate(static_cast<std::uint16_t>(DosDateFromText(c.text, today))), named);
    }
  }
}

// 2451545 is 1 January 2000; each text names that day, another or none.
TEST(IsoDateTest, WrittenAndReadBack) {
  EXPECT_EQ(IsoDate(2451545), "2000-01-01");
  EXPECT_EQ(IsoDate(2451545 + 59), "2000-02-29");
  EXPECT_EQ(IsoDate(0), "");
  struct Case {
    const char* text;
    std::int32_t julian;
  };
  const Case cases[] = {
      {"2000-01-01", 2451545},
      {"2000-02-29", 2451545 + 59},
      {"2000-03-01", 2451545 + 60},
      {"1999-12-31", 2451544},
      {"2100-02-29", 0},
      {"2000-02-30", 0},
      {"2000-13-01", 0},
      {"2000-00-10", 0},
      {"2000-01-00", 0},
      {"0000-01-01", 0},
      {"2000-1-01", 0},
      {"2000/01/01", 0},
      {"20000-01-01", 0},
      {"2000-01-01 ", 0},
      {"", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(JulianDayOfIsoDate(c.text), c.julian) << c.text;
}

}  // namespace
}  // namespace torvik
