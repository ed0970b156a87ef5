// wall_clock.cpp - today's date, its julian day and the seconds of the day, in the host's local time.
#include "platform/wall_clock.h"

#include <ctime>

namespace torvik {
namespace {

std::tm LocalNow() noexcept {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local;
}

}  // namespace

Date TodayDate() noexcept {
  std::tm t = LocalNow();
  return Date{static_cast<std::uint16_t>(t.tm_mon + 1), static_cast<std::uint16_t>(t.tm_mday),
              static_cast<std::uint16_t>(t.tm_year + 1900)};
}

std::int32_t Today() noexcept {
  Date d = TodayDate();
  return JulianDay(d.month, d.day, d.year);
}

std::int32_t SecondsNow() noexcept {
  std::tm t = LocalNow();
  // A leap second reads as the 59th: the board's clock has no 60th.
  int second = t.tm_sec > 59 ? 59 : t.tm_sec;
  return TimeToSeconds(static_cast<std::uint8_t>(t.tm_hour), static_cast<std::uint8_t>(t.tm_min),
                       static_cast<std::uint8_t>(second));
}

}  // namespace torvik
