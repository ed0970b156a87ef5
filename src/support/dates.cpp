// dates.cpp - date and time pictures, julian day numbers, parsed dates and packed DOS dates.
#include "support/dates.h"

namespace torvik {
namespace {

constexpr unsigned kMonthsPerYear = 12;
constexpr std::int32_t kSecondsPerDay = 86400;
constexpr std::int32_t kSecondsPerHour = 3600;
constexpr std::int32_t kSecondsPerMinute = 60;
constexpr unsigned kHoursPerHalfDay = 12;
constexpr char kZeroFill = '0';
constexpr char kNameFill = ' ';

// The almanac's constants: the julian day of 1 March of year 0 less the month
// offset, the first Gregorian day (15 October 1582) in both counts, and the
// fixed points of the inverse conversion.
constexpr std::int32_t kJulianEpochOffset = 1720995;
constexpr std::int32_t kGregorianStartKey = 588829;  // day + 31 * (month + 12 * year) of 15 Oct 1582
constexpr std::int32_t kGregorianStartJulian = 2299161;
constexpr std::int32_t kGregorianCycleBase = 1867216;
constexpr std::int64_t kMarchShift = 1524;
constexpr std::int64_t kYearBase = 2439870;
constexpr double kDaysPerJulianYear = 365.25;
constexpr double kDaysPerGregorianCentury = 36524.25;
constexpr double kDaysPerMonthFactor = 30.6001;

// The DOS packed date: seven bits of year from 1980, four of month, five of day.
constexpr std::uint16_t kDosYearBase = 80;
constexpr std::uint16_t kDosYearFactor = 512;
constexpr std::uint16_t kDosMonthFactor = 32;
// The years a setting may be written with.
constexpr std::uint16_t kCenturyBase = 1900;
constexpr std::uint16_t kTwoDigitYearPivot = 80;  // 00..79 are 2000..2079
constexpr std::uint16_t kYearsPerCentury = 100;
// The first and last years seven bits from 1980 hold.
constexpr std::uint16_t kDosFirstYear = 1980;
constexpr std::uint16_t kDosLastYear = 2107;
constexpr std::uint16_t kFebruary = 2;
constexpr std::uint16_t kDaysInLeapFebruary = 29;
constexpr std::uint16_t kDaysInMonth[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

constexpr const char* kMonthNames[kMonthsPerYear] = {"January",   "February", "March",    "April",
                                                     "May",       "June",     "July",     "August",
                                                     "September", "October",  "November", "December"};

// One run of a picture: the repeated character and how often it stands.
struct Run {
  char letter;
  unsigned count;
};

// Cuts the picture into runs and hands each to piece(run, out), in order.
template <typename PieceWriter>
PString FormatRuns(const PString& picture, PieceWriter piece) {
  PString out;
  std::size_t i = 0;
  while (i < picture.size()) {
    std::size_t j = i + 1;
    while (j < picture.size() && picture[j] == picture[i]) ++j;
    piece(Run{picture[i], static_cast<unsigned>(j - i)}, out);
    i = j;
  }
  return out;
}

void AppendField(PString& out, std::uint32_t value, unsigned width) {
  AppendStr(out, PadLeft(LongToStr(value), width, kZeroFill));
}

void AppendCopies(PString& out, const Run& run) {
  for (unsigned k = 0; k < run.count; ++k) out.push_back(run.letter);
}

std::int32_t Trunc(double value) noexcept { return static_cast<std::int32_t>(value); }

// Euclidean remainder, so that a time before midnight still reads as a time of day.
std::int32_t FloorMod(std::int32_t value, std::int32_t divisor) noexcept {
  std::int32_t r = value % divisor;
  return r < 0 ? r + divisor : r;
}

}  // namespace

const char* MonthName(unsigned month) noexcept {
  // A month outside 1..12 has no name; it reads as the empty name.
  if (month < 1 || month > kMonthsPerYear) return "";
  return kMonthNames[month - 1];
}

PString FormatDate(std::uint16_t month, std::uint16_t day, std::uint16_t year, const PString& picture) noexcept {
  return FormatRuns(picture, [&](const Run& run, PString& out) {
    switch (run.letter) {
      case 'Y':
        AppendField(out, year, run.count);
        break;
      case 'M':
        AppendField(out, month, run.count);
        break;
      case 'D':
        AppendField(out, day, run.count);
        break;
      case 'N':
        AppendStr(out, PadRight(MonthName(month), run.count, kNameFill));
        break;
      case 'y':
        AppendStr(out, LongToStr(year));
        break;
      case 'm':
        AppendStr(out, LongToStr(month));
        break;
      case 'd':
        AppendStr(out, LongToStr(day));
        break;
      case 'n':
        AppendStr(out, MonthName(month));
        break;
      default:
        AppendCopies(out, run);
        break;
    }
  });
}

PString FormatTime(std::uint8_t hour, std::uint8_t minute, std::uint8_t second, const PString& picture) noexcept {
  // Twelve-hour clock of the board: noon and midnight are hour 0.
  unsigned halfDayHour = hour % kHoursPerHalfDay;
  bool morning = hour < kHoursPerHalfDay;
  return FormatRuns(picture, [&](const Run& run, PString& out) {
    switch (run.letter) {
      case 'H':
        AppendField(out, hour, run.count);
        break;
      case 'M':
        AppendField(out, minute, run.count);
        break;
      case 'S':
        AppendField(out, second, run.count);
        break;
      case 'R':
        AppendField(out, halfDayHour, run.count);
        break;
      case 'A':
        out.push_back(morning ? 'A' : 'P');
        break;
      case 'h':
        AppendStr(out, LongToStr(hour));
        break;
      case 'm':
        AppendStr(out, LongToStr(minute));
        break;
      case 's':
        AppendStr(out, LongToStr(second));
        break;
      case 'r':
        AppendStr(out, LongToStr(halfDayHour));
        break;
      case 'a':
        out.push_back(morning ? 'a' : 'p');
        break;
      default:
        AppendCopies(out, run);
        break;
    }
  });
}

// Year 0 does not exist in this calendar; its number comes out of the same
// formula and means nothing. Nothing here reports it (this layer does no I/O),
// and no caller passes it: the dates come from the host clock and CalendarDate.
std::int32_t JulianDay(std::uint16_t month, std::uint16_t day, std::uint16_t year) noexcept {
  // Counting from March puts the leap day at the end of the year.
  std::int32_t y = month > 2 ? year : year - 1;
  std::int32_t m = month > 2 ? month + 1 : month + 13;
  std::int32_t jul = Trunc(kDaysPerJulianYear * y) + Trunc(kDaysPerMonthFactor * m) + day + kJulianEpochOffset;
  // The Gregorian test uses the date as given, not the March-based y and m.
  std::int32_t key = day + 31 * (month + static_cast<std::int32_t>(kMonthsPerYear) * year);
  if (key >= kGregorianStartKey) {
    std::int32_t a = Trunc(0.01 * y);
    jul += 2 - a + Trunc(0.25 * a);
  }
  return jul;
}

Date CalendarDate(std::int32_t julian) noexcept {
  // 64-bit steps: every 32-bit julian number gets a defined (if meaningless) date.
  std::int64_t a = julian;
  if (julian >= kGregorianStartJulian) {
    auto alpha = static_cast<std::int64_t>(((static_cast<double>(julian) - kGregorianCycleBase) - 0.25) /
                                           kDaysPerGregorianCentury);
    a = a + 1 + alpha - static_cast<std::int64_t>(0.25 * static_cast<double>(alpha));
  }
  std::int64_t b = a + kMarchShift;
  auto c = static_cast<std::int64_t>(6680.0 + ((static_cast<double>(b - kYearBase)) - 122.1) / kDaysPerJulianYear);
  std::int64_t d = 365 * c + static_cast<std::int64_t>(0.25 * static_cast<double>(c));
  auto e = static_cast<std::int64_t>(static_cast<double>(b - d) / kDaysPerMonthFactor);
  std::int64_t dayValue = b - d - static_cast<std::int64_t>(kDaysPerMonthFactor * static_cast<double>(e));
  std::int64_t monthValue = e - 1;
  if (monthValue > static_cast<std::int64_t>(kMonthsPerYear)) monthValue -= kMonthsPerYear;
  std::int64_t yearValue = c - 4715;
  if (monthValue > 2) --yearValue;
  return Date{static_cast<std::uint16_t>(monthValue), static_cast<std::uint16_t>(dayValue),
              static_cast<std::uint16_t>(yearValue)};
}

PString DateToStr(std::int32_t julian, const PString& picture) noexcept {
  if (julian == 0) return PString();  // no date at all
  Date date = CalendarDate(julian);
  return FormatDate(date.month, date.day, date.year, picture);
}

std::int32_t TimeToSeconds(std::uint8_t hour, std::uint8_t minute, std::uint8_t second) noexcept {
  return hour * kSecondsPerHour + minute * kSecondsPerMinute + second;
}

TimeOfDay SecondsToTime(std::int32_t seconds) noexcept {
  std::int32_t ofDay = FloorMod(seconds, kSecondsPerDay);
  return TimeOfDay{static_cast<std::uint8_t>(ofDay / kSecondsPerHour),
                   static_cast<std::uint8_t>(ofDay % kSecondsPerHour / kSecondsPerMinute),
                   static_cast<std::uint8_t>(ofDay % kSecondsPerMinute)};
}

PString TimeToStr(std::int32_t seconds, const PString& picture) noexcept {
  TimeOfDay t = SecondsToTime(seconds);
  return FormatTime(t.hour, t.minute, t.second, picture);
}

Date ParseDate(const PString& text, const Date& today) noexcept {
  Date date = today;
  Cursor pos = 1;
  // Each run's value is its leading digits; "-" only joins runs, so 12-25-96 is the day 12.
  std::uint32_t first = StrToLong(NextNumber(text, pos));
  std::uint32_t second = StrToLong(NextNumber(text, pos));
  std::uint32_t third = StrToLong(NextNumber(text, pos));
  if (first > 0) date.day = static_cast<std::uint16_t>(first);
  if (second > 0) {
    date.month = date.day;
    date.day = static_cast<std::uint16_t>(second);
  }
  if (third > 0) date.year = static_cast<std::uint16_t>(third);
  return date;
}

std::uint16_t PackDosDate(std::uint16_t month, std::uint16_t day, std::uint16_t year1900) noexcept {
  // Added, not masked, in 16-bit unsigned arithmetic.
  return static_cast<std::uint16_t>((year1900 - kDosYearBase) * kDosYearFactor + month * kDosMonthFactor + day);
}

Date UnpackDosDate(std::uint16_t packed) noexcept {
  return Date{static_cast<std::uint16_t>(packed / kDosMonthFactor % (kDosYearFactor / kDosMonthFactor)),
              static_cast<std::uint16_t>(packed % kDosMonthFactor),
              static_cast<std::uint16_t>(packed / kDosYearFactor + kDosYearBase + kCenturyBase)};
}

// A setting's year may be written with two digits or four, or left out (then
// it is today's four-digit year). Four-digit years count from 1900; two-digit
// years from 80 on are 1980 to 1999 and those below 80 are 2000 to 2079, so
// 12/31/96, 12/31/1996 and 12/31/26, 12/31/2026 name the dates they say.
Date DosDateOfText(const PString& text, const Date& today) noexcept {
  Date date = ParseDate(text, today);
  if (date.year < kTwoDigitYearPivot) {
    date.year = static_cast<std::uint16_t>(date.year + kYearsPerCentury + kCenturyBase);
  } else if (date.year < kCenturyBase) {
    date.year = static_cast<std::uint16_t>(date.year + kCenturyBase);
  }
  return date;
}

std::uint32_t DosDateFromText(const PString& text, const Date& today) noexcept {
  const Date date = DosDateOfText(text, today);
  return PackDosDate(date.month, date.day, static_cast<std::uint16_t>(date.year - kCenturyBase));
}

bool IsDosCalendarDate(const Date& date) noexcept {
  if (date.year < kDosFirstYear || date.year > kDosLastYear) return false;
  if (date.month < 1 || date.month > kMonthsPerYear) return false;
  const bool leap = (date.year % 4 == 0 && date.year % 100 != 0) || date.year % 400 == 0;
  const std::uint16_t days = date.month == kFebruary && leap ? kDaysInLeapFebruary : kDaysInMonth[date.month - 1];
  return date.day >= 1 && date.day <= days;
}

PString IsoDate(std::int32_t julian) noexcept { return DateToStr(julian, PString("YYYY-MM-DD")); }

std::int32_t JulianDayOfIsoDate(std::string_view text) noexcept {
  constexpr std::string_view kShape = "dddd-dd-dd";
  if (text.size() != kShape.size()) return 0;
  std::uint32_t fields[3] = {0, 0, 0};
  std::size_t field = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (kShape[i] == '-') {
      if (c != '-') return 0;
      ++field;
    } else if (c < '0' || c > '9') {
      return 0;
    } else {
      fields[field] = fields[field] * 10 + static_cast<std::uint32_t>(c - '0');
    }
  }
  const auto year = static_cast<std::uint16_t>(fields[0]);
  const auto month = static_cast<std::uint16_t>(fields[1]);
  const auto day = static_cast<std::uint16_t>(fields[2]);
  if (year == 0 || month < 1 || month > kMonthsPerYear || day < 1) return 0;
  // A day past its month's end (02-30) would count on into the next month.
  const std::int32_t julian = JulianDay(month, day, year);
  return CalendarDate(julian) == Date{month, day, year} ? julian : 0;
}

}  // namespace torvik
