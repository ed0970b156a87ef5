// The door channel: Init and Done on the line, both sides of output, keys from either side.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "door/door_channel.h"
#include "door_fixture.h"
#include "fakes/caught_signal.h"
#include "platform/signals.h"

namespace torvik {
namespace {

using DoorChannelTest = DoorTest;

TEST_F(DoorChannelTest, InitOpensThePortAndSetsTheRateGiven) {
  DoorChannel door(services);
  ASSERT_TRUE(door.Init(kTestPort, false, 9600, kEmulationAnsi));
  EXPECT_EQ(door.Remote.Port, kTestPort);
  EXPECT_EQ(door.Remote.LineRate, 9600u);
  EXPECT_EQ(door.Remote.LineParams, 0xE3);  // rate code 111, 8N1
  EXPECT_EQ(door.Remote.Emulation, kEmulationAnsi);
  EXPECT_EQ(driver.EventsText(kTestPort), "open @1000\nrate 9600 @1000\n");
}

TEST_F(DoorChannelTest, RatesWithoutARateCodeAreStillSet) {
  const struct {
    std::uint32_t rate;
    std::uint8_t params;
  } cases[] = {{300, 0x43}, {2400, 0xA3}, {38400, 0x23}, {57600, 0x00}, {115200, 0x00}};
  std::uint16_t port = 0;
  for (const auto& c : cases) {
    FossilChannel remote(services);
    ASSERT_TRUE(remote.Init(port, false, c.rate, kEmulationPlain));
    EXPECT_EQ(remote.LineParams, c.params) << c.rate;
    EXPECT_EQ(driver.Rate(port), c.rate);
    ++port;
  }
}

TEST_F(DoorChannelTest, KeepLineLeavesTheRateAlone) {
  FossilChannel remote(services);
  ASSERT_TRUE(remote.Init(kTestPort, true, 2400, kEmulationPlain));
  EXPECT_EQ(driver.EventsText(kTestPort), "open @1000\n");
}

TEST_F(DoorChannelTest, DriverThatDoesNotAnswerFailsInitAndLeavesTheLineAlone) {
  driver.SetAnswers(false);
  {
    DoorChannel door(services);
    EXPECT_FALSE(door.Init(kTestPort, false, 2400, kEmulationAnsi));
    door.Done();
  }
  EXPECT_EQ(driver.EventsText(kTestPort), "");
}

TEST_F(DoorChannelTest, DoneDrainsAndReleasesThePortOnce) {
  DoorChannel door(services);
  ASSERT_TRUE(door.Init(kTestPort, true, 0, kEmulationPlain));
  CountingHook hook;
  door.AddIdleHook(hook.hook());
  door.Local.AddIdleHook(hook.hook());
  door.Remote.AddIdleHook(hook.hook());
  door.WriteChar('x');
  driver.HoldOutput(kTestPort, 3);  // the line takes three waits to drain
  door.Done();
  door.Done();
  EXPECT_EQ(driver.EventsText(kTestPort), "open @1000\nsent \"x\" @1000\npurge-out @1003\nclose @1003\n");
  EXPECT_EQ(door.IdleHookCount() + door.Local.IdleHookCount() + door.Remote.IdleHookCount(), 0u);
}

TEST_F(DoorChannelTest, DestructorReleasesThePortWhenDoneHasNotRun) {
  {
    DoorChannel door(services);
    ASSERT_TRUE(door.Init(kTestPort, true, 0, kEmulationPlain));
  }
  EXPECT_EQ(driver.EventsText(kTestPort), "open @1000\npurge-out @1000\nclose @1000\n");
}

TEST_F(DoorChannelTest, WithoutARemoteLineItIsTheConsoleAlone) {
  DoorChannel door(services);
  ASSERT_TRUE(door.Init(kNoRemotePort, false, 2400, kEmulationAnsi));
  driver.Receive(kNoRemotePort, "r");
  EXPECT_FALSE(door.KeyAvailable());
  screen.PushKeys("k");
  EXPECT_TRUE(door.KeyAvailable());
  EXPECT_EQ(door.ReadKey(), 'k');
  door.SetColour(0x0E);
  door.WriteRaw("Hi");
  door.ClearScreen();
  door.WriteRawLine("ok");
  door.Done();
  EXPECT_EQ(Row(1, 3), "ok ");
  EXPECT_EQ(screen.At(1, 1).attribute, 0x0E);
  // Nothing of all that reached the driver for port 255.
  EXPECT_EQ(driver.EventsText(kNoRemotePort), "");
  EXPECT_EQ(driver.StatusCalls(kNoRemotePort), 0);
}

TEST_F(DoorChannelTest, WithoutARemoteLineAnEndedKeyboardAnswersEnter) {
  DoorChannel door(services);
  ASSERT_TRUE(door.Init(kNoRemotePort, false, 0, kEmulationPlain));
  CountingHook hook;
  door.AddIdleHook(hook.hook());
  screen.PushKeys("k");
  screen.EndKeyboard();
  EXPECT_EQ(door.ReadKey(), 'k');  // what was typed before the end still counts
  EXPECT_TRUE(door.KeyAvailable());
  EXPECT_EQ(door.ReadKey(), '\r');
  EXPECT_EQ(door.ReadKey(), '\r');
  EXPECT_EQ(waiter.Idles(), 0);  // answered at once, not after the caller's time
  EXPECT_GT(hook.runs, 0);
}

TEST_F(DoorChannelTest, AnEndedKeyboardLeavesAPromptToTheCallerOnARemoteLine) {
  DoorChannel door(services);
  ASSERT_TRUE(door.Init(kTestPort, true, 0, kEmulationPlain));
  screen.EndKeyboard();
  EXPECT_FALSE(door.KeyAvailable());
  driver.ReceiveAt(kTestPort, 1003, "y");
  EXPECT_EQ(door.ReadKey(), 'y');
  EXPECT_EQ(waiter.Idles(), 3);
}

TEST_F(DoorChannelTest, OutputGoesToBothSidesLocalFirst) {
  DoorChannel door(services);
  ASSERT_TRUE(door.Init(kTestPort, true, 0, kEmulationAnsi));
  door.SetColour(0x0A);
  door.WriteCodedLine(PString(std::string_view("Hi\x01\x0F!", 5)));
  EXPECT_EQ(Row(1, 3), "Hi!");
  EXPECT_EQ(screen.At(1, 1).attribute, 0x0A);
  EXPECT_EQ(screen.At(3, 1).attribute, 0x0F);
  EXPECT_EQ(screen.CursorRow(), 2);
  EXPECT_EQ(driver.SentText(kTestPort), "\x1b[1;32mHi\x1b[37m!\r\n");
  EXPECT_EQ(door.Attr, 0x0F);
  EXPECT_EQ(door.Local.Attr, 0x0F);
  EXPECT_EQ(door.Remote.Attr, 0x0F);
}

TEST_F(DoorChannelTest, OneSidedOutputKeepsItsOwnAttributeAndCodeState) {
  DoorChannel door(services);
  ASSERT_TRUE(door.Init(kTestPort, true, 0, kEmulationAnsi));
  door.Local.WriteCoded(PString(std::string_view("dial\x01", 5)));
  door.WriteCoded("A");
  door.Local.WriteCoded(
      PString(std::string_view("\x0C"
                               "!",
                               2)));
  EXPECT_EQ(driver.SentText(kTestPort), "A");
  EXPECT_EQ(door.Attr, 0x00);
  EXPECT_EQ(door.Local.Attr, 0x0C);
  EXPECT_EQ(door.Remote.Attr, 0x00);
  EXPECT_EQ(screen.At(6, 1), (Cell{'!', 0x0C}));
}

TEST_F(DoorChannelTest, LocalKeyComesFirst) {
  DoorChannel door(services);
  ASSERT_TRUE(door.Init(kTestPort, true, 0, kEmulationPlain));
  driver.Receive(kTestPort, "R");
  screen.PushKeys("L");
  EXPECT_EQ(door.ReadKey(), 'L');
  EXPECT_EQ(door.ReadKey(), 'R');
  EXPECT_EQ(waiter.Idles(), 0);
}

TEST_F(DoorChannelTest, ReadKeyWaitsTickByTickRunningTheHooksOnEveryPoll) {
  DoorChannel door(services);
  ASSERT_TRUE(door.Init(kTestPort, true, 0, kEmulationPlain));
  CountingHook hook;
  door.AddIdleHook(hook.hook());
  driver.ReceiveAt(kTestPort, 1005, "x");
  EXPECT_EQ(door.ReadKey(), 'x');
  EXPECT_EQ(clock.Now(), 1005);
  EXPECT_EQ(waiter.Idles(), 5);
  EXPECT_EQ(hook.runs, 6);
}

TEST_F(DoorChannelTest, ItsHooksRunOnlyForOperationsOnTheDoorChannel) {
  DoorChannel door(services);
  ASSERT_TRUE(door.Init(kTestPort, true, 0, kEmulationAnsi));
  CountingHook own;
  CountingHook local;
  door.AddIdleHook(own.hook());
  door.Local.AddIdleHook(local.hook());

  door.Local.WriteRaw("a");
  door.Remote.WriteRaw("b");
  door.Remote.SetColour(0x07);
  door.Local.ClearScreen();
  door.Remote.SendModemString("AT|");
  door.Remote.Wait(0.5);
  EXPECT_EQ(own.runs, 0);
  EXPECT_EQ(local.runs, 2);

  door.WriteRaw("c");    // the door's own hooks once; Local's WriteChar runs none
  door.KeyAvailable();   // the door's own, then Local's KeyAvailable runs Local's
  door.SetColour(0x0E);  // the door's own, then Local's SetColour runs Local's
  EXPECT_EQ(own.runs, 3);
  EXPECT_EQ(local.runs, 4);
}

TEST_F(DoorChannelTest, WaitingForRoomRunsTheDoorsHooksAlsoForRemoteAlone) {
  DoorChannel door(services);
  ASSERT_TRUE(door.Init(kTestPort, true, 0, kEmulationPlain));
  CountingHook hook;
  door.AddIdleHook(hook.hook());
  door.WriteChar('a');  // room: no hook runs
  EXPECT_EQ(hook.runs, 0);

  driver.HoldOutput(kTestPort, 3);
  door.WriteChar('b');
  EXPECT_EQ(hook.runs, 3);  // once per tick of the wait
  driver.HoldOutput(kTestPort, 2);
  door.Remote.SendModemString("c");  // Remote's own list is empty
  EXPECT_EQ(hook.runs, 5);
  EXPECT_EQ(driver.EventsText(kTestPort), "open @1000\nsent \"a\" @1000\nsent \"b\" @1003\nsent \"c\" @1005\n");
}

// Ends the run (throws) on its nth run, as the carrier watch does.
struct EndingHook {
  int endOnRun = 0;
  int runs = 0;
  void Run() {
    if (++runs == endOnRun) throw 1;
  }
  IdleHook hook() { return MemberIdleHook<&EndingHook::Run>(*this); }
};

TEST_F(DoorChannelTest, AHookEndsTheWaitOfALineThatNeverTakesItsOutput) {
  DoorChannel door(services);
  ASSERT_TRUE(door.Init(kTestPort, true, 0, kEmulationPlain));
  EndingHook hook{.endOnRun = 40};
  door.AddIdleHook(hook.hook());
  driver.StallOutput(kTestPort);
  EXPECT_THROW(door.WriteRaw("stalled"), int);  // once for the string, 39 times waiting
  EXPECT_EQ(clock.Now(), 1038);                 // the first wait's run comes before its first tick
  EXPECT_EQ(driver.SentText(kTestPort), "");
  EXPECT_EQ(screen.RowText(1).substr(0, 2), "s ");  // the console got its byte before the wait
}

// Ends the run once a signal has been caught, as the verifier's hooks do; the
// signal itself arrives on the hook's third run.
struct SignalWatchHook {
  int runs = 0;
  std::optional<CaughtSignal> caught;
  void Run() {
    ++runs;
    if (PendingSignal() != 0) throw 1;
    if (runs == 3) caught.emplace(SIGTERM);
  }
  IdleHook hook() { return MemberIdleHook<&SignalWatchHook::Run>(*this); }
};

TEST_F(DoorChannelTest, ASignalCaughtWhileOutputWaitsEndsTheRunAtTheNextByte) {
  DoorChannel door(services);
  ASSERT_TRUE(door.Init(kTestPort, true, 0, kEmulationPlain));
  SignalWatchHook hook;
  door.AddIdleHook(hook.hook());
  driver.StallOutput(kTestPort);
  // The first byte is given up without a sleep; the second's wait runs the hook.
  EXPECT_THROW(door.WriteRaw("stalled"), int);
  EXPECT_EQ(hook.runs, 4);
  EXPECT_EQ(clock.Now(), 1001);
  EXPECT_EQ(screen.RowText(1).substr(0, 3), "st ");
  EXPECT_EQ(driver.SentText(kTestPort), "");
}

TEST_F(DoorChannelTest, RemoteWriteWaitsForRoomWithoutSpinning) {
  FossilChannel remote(services);
  ASSERT_TRUE(remote.Init(kTestPort, true, 0, kEmulationPlain));
  driver.HoldOutput(kTestPort, 4);
  remote.WriteChar('Q');
  EXPECT_EQ(driver.EventsText(kTestPort), "open @1000\nsent \"Q\" @1004\n");
}

// A colour sequence goes out as a run: on a line that holds its output, its
// first byte waits for room as a byte written alone does, and none is lost.
TEST_F(DoorChannelTest, AColourSequenceOnAHeldLineWaitsAndArrivesWhole) {
  FossilChannel remote(services);
  ASSERT_TRUE(remote.Init(kTestPort, true, 0, kEmulationAnsi));
  driver.HoldOutput(kTestPort, 4);
  remote.SetColour(0x0E);
  EXPECT_EQ(driver.EventsText(kTestPort), "open @1000\nsent \"\\e[1;33m\" @1004\n");
}

// A driver that takes runs whole while it has room, and says what it took.
class RunDriver final : public FossilDriver {
 public:
  bool Activate(std::uint16_t, std::uint16_t& info) override {
    info = kFossilInfoWord;
    return true;
  }
  void Deactivate(std::uint16_t) override {}
  std::uint16_t SetRate(std::uint16_t, std::uint32_t) override { return Status(0); }
  std::uint16_t Status(std::uint16_t) override {
    return room > 0 ? kIdleLineStatus : kStatusAlwaysSet | kStatusCarrier;
  }
  void Transmit(std::uint16_t, std::uint8_t byte) override {
    sent.push_back(static_cast<char>(byte));
    bytes.push_back('.');
    --room;
  }
  std::size_t TransmitRun(std::uint16_t, std::span<const std::uint8_t> run, std::uint16_t& status) override {
    const std::size_t taken = std::min(room, run.size());
    runs.emplace_back(run.begin(), run.begin() + static_cast<std::ptrdiff_t>(taken));
    sent.append(runs.back());
    bytes.append(taken, '=');
    room -= taken;
    status = Status(0);
    return taken;
  }
  std::uint8_t Receive(std::uint16_t) override { return 0; }
  void SetDtr(std::uint16_t, bool) override {}
  void PurgeOutput(std::uint16_t) override {}
  void PurgeInput(std::uint16_t) override {}
  void AwaitOutput(std::uint16_t) override {}

  std::size_t room = 1 << 20;
  std::vector<std::string> runs;  // what each TransmitRun took
  std::string sent;               // every byte, in order
  std::string bytes;              // '=' a byte of a run, '.' a byte on its own
};

// The characters between two colour codes, and each colour sequence, reach
// the driver as one run: one look at its room, not two status asks a byte.
TEST_F(DoorChannelTest, RunsBetweenColourCodesReachTheDriverWhole) {
  RunDriver runs;
  ScopedFossilDriver runDriver(&runs);
  DoorChannel door(services);
  ASSERT_TRUE(door.Init(kTestPort, true, 0, kEmulationAnsi));
  door.WriteCoded(
      "\x01\x0EYellow \x01\x0B"
      "cyan");
  EXPECT_EQ(runs.runs, (std::vector<std::string>{"\x1b[1;33m", "Yellow ", "\x1b[36m", "cyan"}));
  EXPECT_EQ(Row(1, 12), "Yellow cyan ");
}

// A line with room for part of a run takes that part whole; the byte it has
// no room for waits as a byte written alone does, with the console one byte
// ahead of the line while the hooks run, and the rest follows as a run.
TEST_F(DoorChannelTest, ARunCutShortByTheLineWaitsAtTheByteWithoutRoom) {
  RunDriver runs;
  ScopedFossilDriver runDriver(&runs);
  DoorChannel door(services);
  ASSERT_TRUE(door.Init(kTestPort, true, 0, kEmulationPlain));
  runs.room = 3;
  struct SeeWhileWaiting {
    const ScreenModel* screen;
    RunDriver* line;
    int runs = 0;
    std::string shown;
    std::string sent;
    void Run() {
      if (++runs != 2) return;  // the first run is WriteRaw's own
      shown = screen->RowText(1).substr(0, 7);
      sent = line->sent;
      line->room = 100;
    }
  } see{&screen, &runs, 0, {}, {}};
  door.AddIdleHook(MemberIdleHook<&SeeWhileWaiting::Run>(see));
  door.WriteRaw("abcdef");
  EXPECT_EQ(see.shown, "abcd   ");
  EXPECT_EQ(see.sent, "abc");
  EXPECT_EQ(runs.sent, "abcdef");
  EXPECT_EQ(runs.bytes, "===.==");
  EXPECT_EQ(Row(1, 7), "abcdef ");
}

}  // namespace
}  // namespace torvik
