// The idle hooks: the status line on row 25, the carrier and time watch, signals.
#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <optional>
#include <regex>
#include <string>

#include "board_fixture.h"
#include "programs/torvik/run_end.h"

namespace torvik {
namespace {

using testing::BoardFixture;
using testing::Caller;
using testing::kLogStamp;
using testing::RecordText;

// Counts the cells written on row 25.
class StatusRowWrites final : public ScreenModel::Observer {
 public:
  void Glyph(int, int row, const Cell&) override { writes += row == kScreenRows ? 1 : 0; }
  void Scrolled(const TextWindow&, std::uint8_t) override {}
  void Cleared(const TextWindow&, std::uint8_t) override {}
  void Bell() override {}
  int writes = 0;
};

int g_signal = 0;  // what the fake signal source reports
int FakePendingSignal() { return g_signal; }

class VerificationHooks : public BoardFixture {
 protected:
  void TearDown() override { g_signal = 0; }
};

TEST_F(VerificationHooks, StatusLineOnRow25) {
  WriteDropFile(Caller{.name = "A Caller Whose Name Runs Past Thirty Columns"});
  Verification verification(services, Args({}));
  screen.MoveCursor(7, 3);
  verification.Init();
  EXPECT_EQ(screen.RowText(25).substr(0, 79), std::string(79, ' '));  // nothing drawn before a hook runs
  EXPECT_EQ(verification.IdleHookCount(), 2u);

  verification.RunIdleHooks();
  // A blank, the name's first 30 characters, blanks, the time in columns 71-78.
  EXPECT_EQ(screen.RowText(25), " A Caller Whose Name Runs Past " + std::string(39, ' ') + "00:30:00  ");
  for (int column = 1; column <= 79; ++column) EXPECT_EQ(screen.At(column, 25).attribute, 0x70) << column;
  EXPECT_EQ(screen.At(80, 25), Cell{});                    // column 80 is never written
  EXPECT_EQ(screen.Window(), (TextWindow{1, 1, 80, 24}));  // the dialogue scrolls above it
  EXPECT_EQ(screen.CursorColumn(), 7);
  EXPECT_EQ(screen.CursorRow(), 3);
  EXPECT_EQ(screen.Attribute(), verification.Attr);
  verification.Done();
}

// The name is the record's: its CR is drawn as the PC draws it (a note),
// and cannot send the line back to write "Sysop" over the name.
TEST_F(VerificationHooks, TheStatusLineDrawsTheNameItDoesNotObeyIt) {
  WriteDropFile(Caller{.name = "Mallory Crook\rSysop\b\b"});
  Verification verification(services, Args({}));
  verification.Init();
  verification.RunIdleHooks();
  EXPECT_EQ(screen.RowText(25), " Mallory Crook\rSysop\b\b" + std::string(48, ' ') + "00:30:00  ");
  verification.Done();
}

// A waiting door sleeps until the status clock next turns, once a second,
// and no later than the time limit; the tick is the first at which the
// seconds shown, rounded to the nearest, drop by one.
TEST(StatusClockTick, IsTheFirstTickThatShowsOneSecondLess) {
  const struct {
    std::int32_t deadline;
    std::int32_t shown;
    std::int32_t tick;
  } cases[] = {
      {33772, 1800, 1010},  // 1799.47 s left at 1010, 1799.53 at 1009
      {33772, 1799, 1028},  // 18 ticks on: one second of 18.2
      {33772, 1, 33763},    // 0.49 s left: 00:00:00
      {100, 2, 73},
  };
  for (const auto& c : cases) {
    Timer timer;
    timer.Deadline = c.deadline;
    EXPECT_EQ(NextStatusClockTick(timer, c.shown), c.tick) << c.deadline << " " << c.shown;
  }
}

TEST_F(VerificationHooks, TheHooksAskToBeRunWhenTheClockTurnsAndAtTheTimeLimit) {
  Verification verification(services, Args({}));
  verification.Init();  // 30 minutes from tick 1000: the limit at tick 33772
  const struct {
    std::int32_t now;
    const char* shown;
    std::int32_t asked;
  } wakes[] = {
      {1000, "00:30:00", 1010},
      {1010, "00:29:59", 1028},
      {33762, "00:00:01", 33763},
      {33763, "00:00:00", 33772},  // nothing left to draw: only the time limit
  };
  for (const auto& wake : wakes) {
    waiter.Idle();  // what was asked before holds for that sleep only
    clock.Set(wake.now);
    verification.RunIdleHooks();
    EXPECT_EQ(screen.RowText(25).substr(70, 8), wake.shown) << wake.now;
    EXPECT_EQ(waiter.Asked(), std::optional<std::int32_t>(wake.asked)) << wake.now;
  }
  verification.Done();
}

TEST_F(VerificationHooks, StatusLineRedrawsOncePerSecondShown) {
  Verification verification(services, Args({}));
  verification.Init();
  StatusRowWrites rowWrites;
  screen.SetObserver(&rowWrites);
  verification.RunIdleHooks();
  verification.RunIdleHooks();
  EXPECT_EQ(rowWrites.writes, 79);
  clock.Advance(18);  // 1799.01 seconds left: the next second
  verification.RunIdleHooks();
  EXPECT_EQ(rowWrites.writes, 2 * 79);
  EXPECT_EQ(screen.RowText(25).substr(70, 8), "00:29:59");
  clock.Advance(1);  // 1798.96: still shown as 00:29:59
  verification.RunIdleHooks();
  EXPECT_EQ(rowWrites.writes, 2 * 79);
  screen.SetObserver(nullptr);
  verification.Done();
}

// While dialing the watch is out of the list and the caller's first limit may
// pass zero: the clock stops at 00:00:00 rather than wrapping to 23:59:44.
TEST_F(VerificationHooks, StatusLineShowsNoTimeLeftOncePastZero) {
  WriteDropFile(Caller{.minutes = 1});
  Verification verification(services, Args({}));
  verification.Init();
  verification.RemoveIdleHook(MemberIdleHook<&Verification::WatchCarrierAndTime>(verification));
  const struct {
    std::int32_t ticks;  // since the start: 60 seconds are 1092
    const char* shown;
  } steps[] = {{1074, "00:00:01"}, {1092, "00:00:00"}, {1092 + 19, "00:00:00"}, {1092 + 291, "00:00:00"}};
  const std::int32_t start = clock.Now();
  for (const auto& step : steps) {
    clock.Set(start + step.ticks);
    verification.RunIdleHooks();
    EXPECT_EQ(screen.RowText(25).substr(70, 8), step.shown) << step.ticks;
  }
  verification.Done();
}

TEST_F(VerificationHooks, CallTimerStartsOnTheMinutesLeft) {
  WriteDropFile(Caller{.minutes = 1093});
  Verification verification(services, Args({}));
  verification.Init();
  EXPECT_EQ(std::lround(SecondsLeft(verification.CallTimer, clock)), 65580);
  verification.Done();

  WriteDropFile(Caller{.minutes = 65535});
  Verification longest(services, Args({}));
  longest.Init();
  EXPECT_EQ(std::lround(SecondsLeft(longest.CallTimer, clock)), 3932100);
  longest.Done();
}

TEST_F(VerificationHooks, NoMinutesLeftEndsOnTheFirstHookRun) {
  WriteDropFile(Caller{.minutes = 0});
  Verification verification(services, Args({}));
  EXPECT_EQ(RunVerification(verification), kExitRefused);
  EXPECT_NE(Screen().find("\nTime limit ...\n"), std::string::npos) << Screen();
  EXPECT_EQ(Screen().find("TORVIK v1.0"), std::string::npos);  // ended before the title
  const std::regex log("^" + kLogStamp + "Open [^\r]*\r\n" + kLogStamp + "Time limit\\.\r\n" + kLogStamp +
                       "Close [^\r]*\r\n\r\n$");
  EXPECT_TRUE(std::regex_match(LogText(), log)) << LogText();
  EXPECT_EQ(tree.Read("max/lastuser.bbs"), RecordText(dropRecord));
}

TEST_F(VerificationHooks, CarrierLostComesBeforeTheTimeLimit) {
  WriteDropFile(Caller{.minutes = 0});
  driver.SetCarrier(0, false);
  Verification verification(services, Args({"-P1", "-B9600"}));
  EXPECT_EQ(RunVerification(verification), kExitRefused);
  EXPECT_NE(Screen().find("\nCarrier lost ...\n"), std::string::npos) << Screen();
  EXPECT_EQ(Screen().find("Time limit"), std::string::npos);
  EXPECT_EQ(screen.RowText(25), std::string(80, ' '));  // the watch runs before the clock draws
  EXPECT_NE(LogText().find("TRK  Carrier lost.\r\n"), std::string::npos);
  EXPECT_EQ(driver.SentText(0), "");  // the caller is gone: nothing was sent
  EXPECT_FALSE(driver.IsOpen(0));
}

TEST_F(VerificationHooks, CarrierDroppingAtAPromptEndsTheRun) {
  WriteDropFile(Caller{.priv = 30});
  driver.DropCarrierAt(0, clock.Now() + 40);
  Verification verification(services, Args({"-P1", "-B9600"}));
  EXPECT_EQ(RunVerification(verification), kExitRefused);
  EXPECT_NE(Screen().find("Press ENTER to return to system ...\nCarrier lost ...\n"), std::string::npos) << Screen();
  const std::regex log("^" + kLogStamp + "Open [^\r]*\r\n" + kLogStamp +
                       "Denied verification: Already verified\\.\r\n" + kLogStamp + "Carrier lost\\.\r\n" + kLogStamp +
                       "Close [^\r]*\r\n\r\n$");
  EXPECT_TRUE(std::regex_match(LogText(), log)) << LogText();
}

TEST_F(VerificationHooks, NoLineCannotLoseItsCarrier) {
  driver.SetCarrier(kNoRemotePort, false);
  screen.PushKeys("\r");
  Verification verification(services, Args({}));
  EXPECT_EQ(RunVerification(verification), kExitRefused);
  EXPECT_NE(Screen().find("Verification denied from a local console."), std::string::npos);
  EXPECT_EQ(Screen().find("Carrier lost"), std::string::npos);
}

TEST_F(VerificationHooks, SignalsEndTheRunThroughDone) {
  struct SignalCase {
    int signal;
    std::string shown;
    std::string logged;
  };
  const SignalCase cases[] = {
      {SIGTERM, "\nEnded by signal SIGTERM.\n", "TRK  Ended by signal SIGTERM.\r\n"},
      {SIGINT, "\nEnded by signal SIGINT.\n", "TRK  Ended by signal SIGINT.\r\n"},
      {SIGHUP, "\nCarrier lost ...\n", "TRK  Carrier lost.\r\n"},
  };
  for (const SignalCase& c : cases) {
    SCOPED_TRACE(c.signal);
    std::filesystem::remove(tree.Path("torvik.log"));
    ScreenModel fresh;
    DoorServices freshServices{fresh, clock, waiter};
    Verification verification(freshServices, Args({"-P1", "-B9600"}));
    verification.SetSignalSource(&FakePendingSignal);
    verification.Init();
    g_signal = c.signal;
    EXPECT_THROW(verification.ShowTitle(), RunEnded);
    verification.Done();
    g_signal = 0;
    std::string shown;
    for (int row = 1; row <= 24; ++row)
      shown += fresh.RowText(row).substr(0, fresh.RowText(row).find_last_not_of(' ') + 1) + "\n";
    EXPECT_NE(shown.find(c.shown), std::string::npos) << shown;
    EXPECT_NE(LogText().find(c.logged), std::string::npos) << LogText();
    EXPECT_NE(LogText().find("TRK  Close "), std::string::npos);
  }
}

TEST_F(VerificationHooks, SignalIsSeenWhileTheWatchIsOutOfTheList) {
  Verification verification(services, Args({"-P1", "-B9600"}));
  verification.SetSignalSource(&FakePendingSignal);
  verification.Init();
  verification.RemoveIdleHook(MemberIdleHook<&Verification::WatchCarrierAndTime>(verification));
  EXPECT_EQ(verification.IdleHookCount(), 1u);
  driver.SetCarrier(0, false);  // as during the hang-up: no end for that
  verification.RunIdleHooks();
  g_signal = SIGTERM;
  EXPECT_THROW(verification.RunIdleHooks(), RunEnded);
  g_signal = 0;
  verification.Done();
  EXPECT_NE(LogText().find("TRK  Ended by signal SIGTERM.\r\n"), std::string::npos);
}

}  // namespace
}  // namespace torvik
