// A caller's line that stops taking output (a stalled server, flow control
// held for good): the run still ends by its carrier watch, its time limit or
// a signal, the drain at the end is bounded, the port is released and the
// record handed back.
#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <string>

#include "board_fixture.h"
#include "fakes/caught_signal.h"
#include "programs/torvik/run_end.h"

namespace torvik {
namespace {

using testing::BoardFixture;
using testing::Caller;
using testing::RecordText;

// Catches SIGTERM once the clock reaches a tick, as a board's kill would arrive.
struct SignalAtTick {
  Clock& clock;
  std::int32_t at;
  std::optional<CaughtSignal> caught;
  void Run() {
    if (at >= 0 && clock.Now() >= at && !caught) caught.emplace(SIGTERM);
  }
};

using VerificationOnAStalledLine = BoardFixture;

TEST_F(VerificationOnAStalledLine, EndsByItsWatchAndHandsTheRecordBack) {
  // 1200 bytes held at 2400 bit/s take 5 s; the drain allows 5 s more: 183 ticks.
  constexpr std::int32_t kDrainTicks = 183;
  const struct {
    const char* name;
    std::uint16_t minutes;
    std::int32_t carrierDrop;
    std::int32_t signalAt;
    const char* shown;
    const char* logged;
    std::int32_t releaseTick;
  } cases[] = {
      {"carrier lost", 30, 1040, -1, "Carrier lost ...", "TRK  Carrier lost.\r\n", 1040 + kDrainTicks},
      {"time limit", 1, -1, -1, "Time limit ...", "TRK  Time limit.\r\n", 1000 + 1092 + kDrainTicks},
      {"SIGTERM: no drain", 30, -1, 1040, "Ended by signal SIGTERM.", "TRK  Ended by signal SIGTERM.\r\n", 1040},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    clock.Set(1000);
    std::filesystem::remove(tree.Path("torvik.log"));
    WriteDropFile(Caller{.minutes = c.minutes});
    ScriptedDriver line(clock);
    ScopedFossilDriver installedLine(&line);
    line.StallOutput(0, 1200);
    if (c.carrierDrop >= 0) line.DropCarrierAt(0, c.carrierDrop);
    ScreenModel fresh;
    DoorServices freshServices{fresh, clock, waiter};
    Verification verification(freshServices, Args({"-P1", "-B2400"}));
    SignalAtTick signal{clock, c.signalAt, std::nullopt};

    int exitCode = kExitCompleted;
    verification.Init();
    verification.AddIdleHook(MemberIdleHook<&SignalAtTick::Run>(signal));
    try {
      verification.Run();
    } catch (const RunEnded& end) {
      exitCode = end.exitCode;
    }
    verification.Done();
    signal.caught.reset();

    EXPECT_EQ(exitCode, kExitRefused);
    bool shown = false;
    for (int row = 1; row <= 24; ++row) shown = shown || fresh.RowText(row).starts_with(c.shown);
    EXPECT_TRUE(shown) << c.shown;
    EXPECT_NE(LogText().find(c.logged), std::string::npos) << LogText();
    EXPECT_NE(LogText().find("TRK  Close "), std::string::npos) << LogText();
    EXPECT_EQ(tree.Read("max/lastuser.bbs"), RecordText(dropRecord));
    // Nothing reached the caller; what was left was dropped when the drain's time ran out.
    EXPECT_EQ(line.EventsText(0), "open @1000\nrate 2400 @1000\npurge-out @" + std::to_string(c.releaseTick) +
                                      "\nclose @" + std::to_string(c.releaseTick) + "\n");
  }
}

}  // namespace
}  // namespace torvik
