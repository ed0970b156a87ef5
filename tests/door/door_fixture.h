// door_fixture.h - the platform fakes that a door test runs on: the in-memory
// screen, a manual clock moved one tick per idle, and the scripted driver.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "door/channel.h"
#include "door/door_services.h"
#include "fakes/scripted_driver.h"
#include "fakes/tick_waiter.h"
#include "platform/clock.h"
#include "platform/console/screen_model.h"
#include "platform/serial/fossil.h"

namespace torvik {

inline constexpr std::uint16_t kTestPort = 0;  // COM1

class DoorTest : public ::testing::Test {
 protected:
  ScreenModel screen;
  ManualClock clock{1000};
  TickWaiter waiter{clock};
  DoorServices services{screen, clock, waiter};
  ScriptedDriver driver{clock};
  ScopedFossilDriver installed{&driver};

  // The first `length` characters of a screen row, trailing blanks included.
  std::string Row(int row, std::size_t length = 20) const { return screen.RowText(row).substr(0, length); }
};

// A hook that counts its runs; hook() gives the IdleHook to install.
struct CountingHook {
  int runs = 0;
  void Run() { ++runs; }
  IdleHook hook() { return MemberIdleHook<&CountingHook::Run>(*this); }
};

}  // namespace torvik
