// Idle hooks: their order, their identity, and a hook that ends the run mid-read.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "door/door_channel.h"
#include "door_fixture.h"

namespace torvik {
namespace {

using IdleHookTest = DoorTest;

// Puts hooks on a channel's list and checks when they run, how an entry is matched for removal,
// and what state is left when one throws. Trace appends a letter for each call, so its string
// gives the order and number of runs. Hooks are run directly through RunIdleHooks or from within
// ReadKey and coded output, where an exception has to pass out through the channel's own code.
struct Trace {
  std::string runs;
  void A() { runs += 'A'; }
  void B() { runs += 'B'; }
  void C() { runs += 'C'; }
};

TEST_F(IdleHookTest, HooksRunInTheOrderAddedOncePerEntry) {
  ConsoleChannel channel(services);
  Trace trace;
  IdleHook a = MemberIdleHook<&Trace::A>(trace);
  IdleHook b = MemberIdleHook<&Trace::B>(trace);
  IdleHook c = MemberIdleHook<&Trace::C>(trace);
  channel.AddIdleHook(a);
  channel.AddIdleHook(b);
  channel.AddIdleHook(a);
  channel.AddIdleHook(c);
  channel.RunIdleHooks();
  EXPECT_EQ(trace.runs, "ABAC");

  channel.RemoveIdleHook(a);  // both entries go, the others keep their order
  channel.RemoveIdleHook(a);  // not in the list: nothing
  channel.AddIdleHook(a);
  trace.runs.clear();
  channel.RunIdleHooks();
  EXPECT_EQ(trace.runs, "BCA");

  channel.ClearIdleHooks();
  channel.RunIdleHooks();
  EXPECT_EQ(trace.runs, "BCA");
}

// A manual clock that counts how deep the holds on it go.
class HoldCountingClock : public Clock {
 public:
  std::int32_t Now() override { return 0; }
  int MillisecondsToNextTick() override { return 55; }
  void Hold() override { ++holds; }
  void Release() override { --holds; }
  int holds = 0;
};

TEST_F(IdleHookTest, TheHooksOfARunReadOneInstantEvenWhenOneEndsIt) {
  HoldCountingClock held;
  DoorServices heldServices{screen, held, waiter};
  ConsoleChannel channel(heldServices);
  struct Seen {
    HoldCountingClock* clock;
    std::string holds;
    void Look() { holds += std::to_string(clock->holds); }
    void End() { throw std::runtime_error("ended"); }
  } seen{&held, ""};
  channel.AddIdleHook(MemberIdleHook<&Seen::Look>(seen));
  channel.AddIdleHook(MemberIdleHook<&Seen::Look>(seen));
  channel.RunIdleHooks();
  // One digit per Look call: both hooks saw a depth of 1, so a single hold spans the whole run.
  EXPECT_EQ(seen.holds, "11");
  EXPECT_EQ(held.holds, 0);
  channel.AddIdleHook(MemberIdleHook<&Seen::End>(seen));
  EXPECT_THROW(channel.RunIdleHooks(), std::runtime_error);
  // The hold is released when an exception leaves the run as well; a missed Release would keep the
  // depth at 1.
  EXPECT_EQ(held.holds, 0);
}

TEST_F(IdleHookTest, SameMethodOnAnotherObjectIsAnotherHook) {
  ConsoleChannel channel(services);
  Trace first;
  Trace second;
  channel.AddIdleHook(MemberIdleHook<&Trace::A>(first));
  channel.AddIdleHook(MemberIdleHook<&Trace::A>(second));
  // The hook passed here is built anew, so it matches the added entry by its object and method,
  // not by being the same IdleHook.
  channel.RemoveIdleHook(MemberIdleHook<&Trace::A>(first));
  channel.RunIdleHooks();
  EXPECT_EQ(first.runs, "");
  EXPECT_EQ(second.runs, "A");
}

// What the verifier's watch does: end the channel's life, then end the run.
struct EndingHook {
  DoorChannel* door = nullptr;
  int countdown = 0;
  void Run() {
    // With countdown 3, the first two runs bring it to 2 and 1 and return; the third reaches 0 and
    // ends the run.
    if (--countdown > 0) return;
    // Done empties the hook list while that list is being run, and the throw then leaves before
    // the next entry.
    door->Done();
    throw std::runtime_error("carrier lost");
  }
};

TEST_F(IdleHookTest, HookThatEndsTheRunUnwindsOutOfReadKeyAndLeavesTheChannelSound) {
  DoorChannel door(services);
  ASSERT_TRUE(door.Init(kTestPort, true, 0, kEmulationPlain));
  Trace trace;
  EndingHook ending{&door, 3};
  door.AddIdleHook(MemberIdleHook<&EndingHook::Run>(ending));
  door.AddIdleHook(MemberIdleHook<&Trace::A>(trace));  // behind it: never reached on the last run
  EXPECT_THROW(door.ReadKey(), std::runtime_error);
  EXPECT_EQ(trace.runs, "AA");
  EXPECT_EQ(door.IdleHookCount(), 0u);
  EXPECT_EQ(driver.EventsText(kTestPort), "open @1000\npurge-out @1002\nclose @1002\n");

  // Done again (as a destructor would) changes nothing; the channel still works.
  door.Done();
  screen.PushKeys("y");
  EXPECT_EQ(door.ReadKey(), 'y');
  EXPECT_EQ(driver.EventsText(kTestPort), "open @1000\npurge-out @1002\nclose @1002\n");
}

TEST_F(IdleHookTest, HookThatThrowsOutOfAColourCodeLeavesNoHalfReadCode) {
  ConsoleChannel channel(services);
  struct Thrower {
    bool armed = true;
    void Run() {
      if (armed) throw std::runtime_error("time limit");
    }
  } thrower;
  channel.WriteCoded(PString(std::string_view("a\x01", 2)));
  // Added only now, because WriteCoded runs the hooks itself and would throw before the lead-in
  // was read.
  channel.AddIdleHook(MemberIdleHook<&Thrower::Run>(thrower));
  // 0x0E completes the code, and the colour change runs the hook that throws.
  EXPECT_THROW(channel.WriteCodedChar(0x0E), std::runtime_error);
  thrower.armed = false;
  EXPECT_EQ(channel.CodeState, kCodeReadingText);
  // Were the reader still waiting for an attribute, the b would be taken as colour 0x62 and not
  // drawn.
  channel.WriteCodedChar('b');
  EXPECT_EQ(Row(1, 2), "ab");
}

}  // namespace
}  // namespace torvik
