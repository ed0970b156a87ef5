// Modem strings: each special character, the pauses, and the ways out of a pause.
#include <gtest/gtest.h>

#include <string>

#include "door/door_channel.h"
#include "door/fossil_channel.h"
#include "door_fixture.h"
#include "fakes/caught_signal.h"

namespace torvik {
namespace {

class ModemStringTest : public DoorTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(modem_.Init(kTestPort, true, 0, kEmulationAnsi));
    driver.ClearEvents(kTestPort);
  }
  // What the line saw while the string ran, with ticks counted from its start.
  std::string Send(std::string_view s) {
    modem_.SendModemString(PString(s));
    return driver.EventsText(kTestPort);
  }

  FossilChannel modem_{services};
};

TEST_F(ModemStringTest, EmptyStringRunsTheHooksAndSendsNothing) {
  CountingHook hook;
  modem_.AddIdleHook(hook.hook());
  EXPECT_EQ(Send(""), "");
  EXPECT_EQ(hook.runs, 1);
}

TEST_F(ModemStringTest, BarIsACarriageReturn) { EXPECT_EQ(Send("AT|"), "sent \"AT\\r\" @1000\n"); }

TEST_F(ModemStringTest, LowerCaseVLowersDtrAndUpperCaseVIsSent) {
  EXPECT_EQ(Send("ATv1|V"), "sent \"AT\" @1000\nDTR- @1000\nsent \"1\\rV\" @1000\n");
}

// A tilde is a full second, rounded up to 19 ticks (1.044 s): a modem whose
// escape wants a second of silence around +++ gets it. 18 ticks are 0.989 s.
TEST_F(ModemStringTest, SixTildesWaitSixSeconds) {
  CountingHook hook;
  modem_.AddIdleHook(hook.hook());
  EXPECT_EQ(Send("~~~~~~"), "");
  EXPECT_EQ(clock.Now(), 1000 + 6 * 19);
  EXPECT_EQ(hook.runs, 1 + 6 * 20);  // the string once, each wait once per tick and at its start
}

TEST_F(ModemStringTest, DefaultHangUpString) {
  EXPECT_EQ(Send("v`^~+++~ATH0|"),
            "DTR- @1000\n"
            "DTR+ @1010\n"
            "sent \"+++\" @1029\n"
            "sent \"ATH0\\r\" @1048\n");
  EXPECT_TRUE(driver.Dtr(kTestPort));
}

TEST_F(ModemStringTest, LineResetBeforeADial) {
  EXPECT_EQ(Send("`v`^~~~"), "DTR- @1010\nDTR+ @1020\n");
  EXPECT_EQ(clock.Now(), 1020 + 3 * 19);
}

// A hang-up string holds the line for seconds: a signal caught in one of its
// pauses ends it there, and nothing after the pause reaches the line.
TEST_F(ModemStringTest, ACaughtSignalEndsTheStringInItsPause) {
  SignalFlags flags;
  waiter.RaiseAt(1000 + 12, SIGTERM);  // in the second after DTR goes up
  EXPECT_EQ(Send("v`^~+++~ATH0|"), "DTR- @1000\nDTR+ @1010\n");
  EXPECT_EQ(clock.Now(), 1012);
  EXPECT_EQ(PendingSignal(), SIGTERM);  // left for the string's caller to act on
  EXPECT_EQ(Send("~~~ATDT555|"), "DTR- @1000\nDTR+ @1010\n");
  EXPECT_EQ(clock.Now(), 1012);
}

// A line that goes (unplugged, its server killed) in a pause ends the pause
// and the string there: no second is spent on a line that is no more.
TEST_F(ModemStringTest, ALineThatGoesEndsTheStringInItsPause) {
  driver.GoneAt(kTestPort, 1000 + 12);
  EXPECT_EQ(Send("v`^~+++~ATH0|"), "DTR- @1000\nDTR+ @1010\n");
  EXPECT_EQ(clock.Now(), 1012);
  EXPECT_TRUE(modem_.LineGone());
  EXPECT_EQ(Send("~~~ATDT555|"), "DTR- @1000\nDTR+ @1010\n");
  EXPECT_EQ(clock.Now(), 1012);
}

TEST_F(ModemStringTest, WithoutALineOnlyTheDtrCharactersReachTheDriver) {
  FossilChannel none(services);
  ASSERT_TRUE(none.Init(kNoRemotePort, false, 2400, kEmulationAnsi));
  none.SendModemString("ATv^DT555|");
  EXPECT_EQ(driver.EventsText(kNoRemotePort), "DTR- @1000\nDTR+ @1000\n");
}

TEST_F(DoorTest, ModemStringThroughRemoteReachesTheLineOnly) {
  DoorChannel door(services);
  ASSERT_TRUE(door.Init(kTestPort, true, 0, kEmulationPlain));
  CountingHook hook;
  door.AddIdleHook(hook.hook());
  door.Remote.SendModemString("ATDT5551234`|");
  EXPECT_EQ(driver.SentText(kTestPort), "ATDT5551234\r");
  EXPECT_EQ(Row(1), std::string(20, ' '));
  EXPECT_EQ(hook.runs, 0);
}

}  // namespace
}  // namespace torvik
