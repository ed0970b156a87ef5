// wall_clock.h - the host's local date and time of day, as the board's clock gives them.
#pragma once

#include <cstdint>

#include "support/dates.h"

namespace torvik {

Date TodayDate() noexcept;           // local calendar date
std::int32_t Today() noexcept;       // julian day number of the local date
std::int32_t SecondsNow() noexcept;  // local time of day in whole seconds since midnight

}  // namespace torvik
