// The date and time routines on any value and any text: date parsing and the
// packed DOS date, pictures of any letters, julian day numbers both ways for
// every real date, and seconds of the day both ways.
//
// Input: three 32-bit values, then a text, a NUL, and a picture.
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "support/dates.h"

namespace {

using torvik::PString;

std::uint32_t Take32(const std::uint8_t*& data, std::size_t& size) {
  std::uint32_t value = 0;
  std::size_t n = size < 4 ? size : 4;
  std::memcpy(&value, data, n);
  data += n;
  size -= n;
  return value;
}

// Before the reform of October 1582 every fourth year is a leap year.
int DaysInMonth(int month, int year) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month != 2) return days[month - 1];
  bool leap = year < 1582 ? year % 4 == 0 : (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return leap ? 29 : 28;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::uint32_t a = Take32(data, size);
  const std::uint32_t b = Take32(data, size);
  const std::uint32_t c = Take32(data, size);
  std::string_view rest = torvik::fuzz::AsText(data, size);
  const PString text(rest.substr(0, rest.find('\0')));
  const PString picture(rest.find('\0') == std::string_view::npos ? std::string_view()
                                                                  : rest.substr(rest.find('\0') + 1));

  const torvik::Date today{static_cast<std::uint16_t>(a), static_cast<std::uint16_t>(a >> 16),
                           static_cast<std::uint16_t>(b)};
  torvik::ParseDate(text, today);
  torvik::DosDateFromText(text, today);
  torvik::FormatDate(today.month, today.day, today.year, picture);
  torvik::FormatTime(static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8),
                     static_cast<std::uint8_t>(c >> 16), picture);

  // Any julian day number: its calendar date written as the picture says.
  const auto julian = static_cast<std::int32_t>(b);
  const PString shown = torvik::DateToStr(julian, picture);
  if (julian == 0) {
    FUZZ_CHECK(shown.empty());
  } else {
    const torvik::Date date = torvik::CalendarDate(julian);
    FUZZ_CHECK(shown == torvik::FormatDate(date.month, date.day, date.year, picture));
  }

  // A real date from the year 1 on comes back from its julian day number.
  const int year = 1 + static_cast<int>(c % 9999);
  const int month = 1 + static_cast<int>((c >> 16) % 12);
  const int day = 1 + static_cast<int>((a >> 8) % static_cast<std::uint32_t>(DaysInMonth(month, year)));
  const bool lostToTheReform = year == 1582 && month == 10 && day > 4 && day < 15;
  if (!lostToTheReform) {
    const std::int32_t number = torvik::JulianDay(static_cast<std::uint16_t>(month), static_cast<std::uint16_t>(day),
                                                  static_cast<std::uint16_t>(year));
    FUZZ_CHECK(torvik::CalendarDate(number) ==
               (torvik::Date{static_cast<std::uint16_t>(month), static_cast<std::uint16_t>(day),
                             static_cast<std::uint16_t>(year)}));
  }

  // Any number of seconds: whole days dropped, and back.
  const auto seconds = static_cast<std::int32_t>(a);
  const torvik::TimeOfDay time = torvik::SecondsToTime(seconds);
  FUZZ_CHECK(time.hour < 24 && time.minute < 60 && time.second < 60);
  const std::int32_t inDay = ((seconds % 86400) + 86400) % 86400;
  FUZZ_CHECK(torvik::TimeToSeconds(time.hour, time.minute, time.second) == inDay);
  torvik::TimeToStr(seconds, picture);
  return 0;
}
