// dates.h - calendar and clock arithmetic: pictures, julian day numbers, DOS dates.
//
// Dates are month, day and full year (1996, not 96) or a julian day number
// (1 January 2000 = 2451545; 0 means no date). Times are hour, minute, second
// or seconds since midnight. Pictures are runs of one repeated letter: an
// upper-case field letter gives a fixed-width field of the run's length, the
// lower-case letter the value at its natural width, any other character is
// copied. All functions are pure: "today" is passed in by the caller (the host
// clock is read in platform/wall_clock.h).
#pragma once

#include <cstdint>
#include <string_view>

#include "support/pstring.h"

namespace torvik {

struct Date {
  std::uint16_t month = 1;
  std::uint16_t day = 1;
  std::uint16_t year = 1;
  friend bool operator==(const Date&, const Date&) = default;
};

struct TimeOfDay {
  std::uint8_t hour = 0;
  std::uint8_t minute = 0;
  std::uint8_t second = 0;
  friend bool operator==(const TimeOfDay&, const TimeOfDay&) = default;
};

// The twelve English month names, 1 to 12.
const char* MonthName(unsigned month) noexcept;

// Date letters Y M D N y m d n; time letters H M S R A h m s r a.
PString FormatDate(std::uint16_t month, std::uint16_t day, std::uint16_t year, const PString& picture) noexcept;
PString FormatTime(std::uint8_t hour, std::uint8_t minute, std::uint8_t second, const PString& picture) noexcept;

// The floating-point formulas of the classic almanac; Gregorian from 15 Oct 1582.
// Exact both ways for every date from the year 1 on; year 0 gives a number
// that stands for nothing (and is not reported).
std::int32_t JulianDay(std::uint16_t month, std::uint16_t day, std::uint16_t year) noexcept;
Date CalendarDate(std::int32_t julian) noexcept;
PString DateToStr(std::int32_t julian, const PString& picture) noexcept;  // "" for 0

std::int32_t TimeToSeconds(std::uint8_t hour, std::uint8_t minute, std::uint8_t second) noexcept;
TimeOfDay SecondsToTime(std::int32_t seconds) noexcept;  // whole days dropped; -1 is 23:59:59
PString TimeToStr(std::int32_t seconds, const PString& picture) noexcept;

// Up to three numbers read from text (day; month and day; month, day, year as
// written), with `today` filling what is missing.
Date ParseDate(const PString& text, const Date& today) noexcept;
// ((year - 80) * 512) + month * 32 + day, 16-bit, year counted from 1900.
std::uint16_t PackDosDate(std::uint16_t month, std::uint16_t day, std::uint16_t year1900) noexcept;
// The fields of a packed date, the year in full (1980 to 2107); a month or a
// day out of range stays as packed (month 0 to 15, day 0 to 31).
Date UnpackDosDate(std::uint16_t packed) noexcept;
// PackDosDate of ParseDate, in the low 16 bits. A four-digit year counts from
// 1900, a two-digit year below 80 is 20xx: 12/31/96 and 12/31/1996 are the same.
std::uint32_t DosDateFromText(const PString& text, const Date& today) noexcept;
// The date DosDateFromText packs, before packing: the year in full (96 is 1996).
Date DosDateOfText(const PString& text, const Date& today) noexcept;
// A day of the calendar that a packed date can hold, 1 January 1980 to
// 31 December 2107. A date outside it packs into another day, or none.
bool IsDosCalendarDate(const Date& date) noexcept;

// A date written for files and scripts as YYYY-MM-DD (2026-03-05), and back:
// the julian day of exactly four digits, a dash, two digits, a dash and two
// digits that name a day of the calendar; 0 for anything else.
PString IsoDate(std::int32_t julian) noexcept;
std::int32_t JulianDayOfIsoDate(std::string_view text) noexcept;

}  // namespace torvik
