// The hang-up and the call-back on their own: the modem reader, what the
// modem sees and when, the hook list and the timer after dialing.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "call_fixture.h"
#include "fakes/caught_signal.h"
#include "programs/torvik/run_end.h"

namespace torvik {
namespace {

using testing::CallFixture;
using testing::kDialedNumber;

class VerificationDialing : public CallFixture {
 protected:
  static void CountHookRun(void* runs) { ++*static_cast<int*>(runs); }
};

TEST_F(VerificationDialing, ReadModemLineReadsTheLineItselfWithinItsTime) {
  struct Arrival {
    std::int32_t after;  // ticks from the start of the read
    std::string bytes;
  };
  const struct {
    const char* name;
    std::vector<Arrival> arrivals;
    bool carrier;
    double seconds;
    std::string line;
    std::int32_t ticks;  // until the line is given
    bool timedOut;       // bit 15 of FossilLastStatus
  } cases[] = {
      {"a result", {{0, "CONNECT 14400/ARQ\r\n"}}, false, 45, "CONNECT 14400/ARQ", 0, false},
      {"leading line ends skipped", {{0, "\r\n\r\nBUSY\r\n"}}, false, 45, "BUSY", 0, false},
      {"a result that comes later", {{30, "NO CARRIER\r"}}, false, 45, "NO CARRIER", 30, false},
      {"nothing in time", {}, false, 5, "TIME OUT", 91, true},
      {"carrier without a text", {}, true, 5, "CARRIER DETECTED", 0, false},
      {"data wins over carrier", {{0, "NO CARRIER\r"}}, true, 5, "NO CARRIER", 0, false},
      {"a line cut by the time", {{0, "CONNE"}}, false, 5, "CONNE", 91, true},
      {"a line cut by the carrier", {{0, "CONNE"}}, true, 5, "CONNE", 0, false},
      {"the time bounds the whole line", {{0, "A"}, {50, "B"}, {100, "C\r"}}, false, 5, "AB", 91, true},
      {"no time, bytes waiting", {{0, "OK\r"}}, false, 0, "OK", 0, false},
      {"no time, nothing waiting", {}, false, 0, "TIME OUT", 0, true},
      {"255 characters at most", {{0, std::string(300, 'x') + "\r"}}, false, 5, std::string(255, 'x'), 0, false},
  };
  Verification& v = Start();
  int hookRuns = 0;
  v.AddIdleHook(IdleHook{&CountHookRun, &hookRuns});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    driver.PurgeInput(0);
    driver.SetCarrier(0, c.carrier);
    const std::int32_t start = clock.Now();
    for (const Arrival& a : c.arrivals) driver.ReceiveAt(0, start + a.after, a.bytes);
    const int idles = waiter.Idles();
    EXPECT_EQ(v.ReadModemLine(0, c.seconds), c.line);
    EXPECT_EQ(clock.Now() - start, c.ticks);
    // It slept in the waiter, one tick at a time, and ran no hook.
    EXPECT_EQ(waiter.Idles() - idles, c.ticks);
    EXPECT_EQ(hookRuns, 0);
    EXPECT_EQ((FossilLastStatus & kStatusTimedOut) != 0, c.timedOut);
    clock.Advance(200);  // what the last case left due arrives, and goes
  }
}

TEST_F(VerificationDialing, TheModemSeesTheHangUpTheResetAndTheDialInOrderAndTime) {
  Verification& v = Start();
  v.Number = PString(kDialedNumber);
  const std::int32_t enter = clock.Now() + 5;
  driver.ReceiveAt(0, enter, "\r");  // Enter at the hang-up prompt
  ModemAnswers("CONNECT 2400\r\n", true);
  v.HangUp();
  EXPECT_EQ(v.IdleHookCount(), 1u);  // the clock alone while dialing
  v.DialBack();

  auto at = [&](std::int32_t ticks) { return " @" + std::to_string(enter + ticks) + "\n"; };
  const std::string expected =
      "sent \"\\r\\n\\r\\nHanging up ... \"" + at(0) +
      // DrainLine's two seconds, one more, then the hang-up string: DTR down,
      // half a second, DTR up, a second, the escape, a second, the command.
      // Every wait is rounded up to whole ticks: a second is 19, half a second 10.
      "DTR-" + at(56) + "DTR+" + at(66) + "sent \"+++\"" + at(85) + "sent \"ATH0\\r\"" + at(104) +
      // The line reset: half a second, DTR down, half a second, DTR up, three seconds.
      "DTR-" + at(114) + "DTR+" + at(124) + "sent \"ATDT1-613-555-1234\\r\"" + at(181) +
      // A second for the echo, thrown away; the result 40 ticks after the
      // command; two seconds more, thrown away too; then the title.
      "purge-in" + at(200) + "purge-in" + at(221 + 37) + "sent \"TORVIK v1.0\\xE1, Maximus-CBCS";
  const std::string events = driver.EventsText(0);
  const std::size_t from = events.find("sent \"\\r\\n\\r\\nHanging up");
  ASSERT_NE(from, std::string::npos) << events;
  EXPECT_EQ(events.substr(from, expected.size()), expected) << events.substr(from);

  // The watch is back, behind the clock, on VERIFY_TIME; the call's minutes are spent.
  EXPECT_EQ(v.IdleHookCount(), 2u);
  EXPECT_NEAR(SecondsLeft(v.CallTimer, clock), 60.0, 0.1);
  EXPECT_EQ(v.User.MinutesLeft(), 0);
  EXPECT_NE(Shown().find("Hanging up ... \nDialing 1-613-555-1234 ... CONNECT 2400\n"), std::string::npos) << Shown();
  EXPECT_EQ(driver.SentText(0).find("Dialing"), std::string::npos);  // the sysop's lines only
  v.Done();
}

TEST_F(VerificationDialing, ALimitOfNoAttemptsStillDialsOnce) {
  WriteCallConfig("LOCAL_ATTEMPTS 0\r\n");
  Verification& v = Start();
  v.Number = PString(kDialedNumber);
  driver.Receive(0, "\r");
  ModemAnswers("BUSY\r\n");
  ModemAnswers("CONNECT\r\n", true);  // never asked for
  v.HangUp();
  EXPECT_NE(driver.SentText(0).find("TRK will make 0 attempts to reconnect."), std::string::npos);
  EXPECT_THROW(v.DialBack(), RunEnded);
  v.Done();
  EXPECT_EQ(LogEvents(), "Hang up.\nAttempt 1: Dialing ...\nVerification failed.\nCarrier lost.\n");
}

// A signal that arrives while the modem reader waits on a silent modem.
ManualClock* g_clock = nullptr;
std::int32_t g_signalFrom = 0;
int SignalWhileDialing() { return g_clock != nullptr && g_clock->Now() >= g_signalFrom ? SIGTERM : 0; }

TEST_F(VerificationDialing, ASignalEndsADialThatWaitsOnASilentModem) {
  Verification& v = Start();
  v.Number = PString(kDialedNumber);
  driver.Receive(0, "\r");
  v.HangUp();
  g_clock = &clock;
  g_signalFrom = clock.Now() + 77 + 19 + 10;  // the line reset, the second after the dial, then the wait for the result
  v.SetSignalSource(&SignalWhileDialing);
  EXPECT_THROW(v.DialBack(), RunEnded);
  EXPECT_EQ(clock.Now(), g_signalFrom);
  g_clock = nullptr;
  v.Done();
  EXPECT_EQ(LogEvents(), "Hang up.\nAttempt 1: Dialing ...\nEnded by signal SIGTERM.\n");
}

// SIGTERM in a pause of the hang-up string or of the line reset before a dial:
// the run ends at that tick, not seconds later, and no dial goes out.
class VerificationSignalInAModemString : public VerificationDialing {
 protected:
  void EndsAtOnce(std::int32_t after) {
    SignalFlags flags;
    Verification& v = Start();
    v.Number = PString(kDialedNumber);
    const std::int32_t enter = clock.Now() + 5;
    driver.ReceiveAt(0, enter, "\r");
    ModemAnswers("CONNECT 2400\r\n", true);
    waiter.RaiseAt(enter + after, SIGTERM);
    EXPECT_THROW(
        {
          v.HangUp();
          v.DialBack();
        },
        RunEnded);
    EXPECT_EQ(clock.Now(), enter + after);
    v.Done();
    EXPECT_EQ(LogEvents(), "Hang up.\nEnded by signal SIGTERM.\n");
    const std::string events = driver.EventsText(0);
    EXPECT_EQ(driver.SentText(0).find("ATDT"), std::string::npos) << events;
    // DTR went up last: the signal came in the pause after it.
    EXPECT_EQ(events.rfind("DTR"), events.rfind("DTR+")) << events;
    EXPECT_EQ(events.find("sent", events.rfind("DTR+")), std::string::npos) << events;
  }
};

TEST_F(VerificationSignalInAModemString, InTheHangUpString) { EndsAtOnce(70); }
TEST_F(VerificationSignalInAModemString, InTheLineResetBeforeADial) { EndsAtOnce(140); }

}  // namespace
}  // namespace torvik
