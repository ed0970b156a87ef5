// timer.h - deadlines in PC clock ticks (1/18.2064699 s).
//
// A Timer is plain data: the tick of its last reading and the tick at which it
// expires. Every reading applies the midnight rule of the PC tick counter (a
// count lower than the last reading means the day turned, and the deadline
// moves back by one day less one tick); the host clock is monotonic, so the
// rule never fires there, but it is kept for a clock that does wrap.
// Arithmetic is signed 32-bit, clamped rather than overflowing.
#pragma once

#include <cstdint>

#include "platform/clock.h"

namespace torvik {

// Ticks the PC counter makes in a day; a timer read after midnight moves its
// deadline back by one tick less than that.
inline constexpr std::int32_t kTicksPerDay = 1573040;
inline constexpr std::int32_t kMidnightCorrection = kTicksPerDay - 1;

struct Timer {
  std::int32_t LastTick = 0;
  std::int32_t Deadline = 0;
};

// seconds, to the nearest whole tick (halves away from zero), from now.
void StartTimer(Timer& t, double seconds, Clock& clock);
// seconds, rounded up to whole ticks, from now: a deadline that is never
// sooner than the time asked for (one second is 19 ticks, not 18), counted
// from the exact now, so a start late in a tick cannot cut the time short
// (it ends on the tick after). The waits of the door take it, since a modem's
// escape guard or a DTR drop must last its full time; deadlines that bound a
// wait for the far end keep StartTimer.
void StartTimerAtLeast(Timer& t, double seconds, Clock& clock);
// True once the tick count has reached the deadline.
bool TimerExpired(Timer& t, Clock& clock);
// (Deadline - now) / 18.2064699; negative once the deadline has passed.
double SecondsLeft(Timer& t, Clock& clock);

}  // namespace torvik
