// door_services.h - what the channels reach the platform through.
//
// The console, the tick clock and the waiter are handed to every channel when
// it is made; the serial line is reached through the process-wide Fossil* calls.
#pragma once

#include "platform/clock.h"
#include "platform/console/console.h"
#include "platform/waiter.h"

namespace torvik {

struct DoorServices {
  Console& console;
  Clock& clock;
  Waiter& waiter;
};

}  // namespace torvik
