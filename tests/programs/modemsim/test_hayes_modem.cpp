// The simulated Hayes modem: command lines and their answers, DTR and the
// escape, and dials answered as the plan says, on a clock the test moves.
#include <gtest/gtest.h>

#include <string>

#include "programs/modemsim/hayes_modem.h"

namespace torvik::modemsim {
namespace {

using Result = DialAnswer::Result;

// A modem, the test's clock, and what it has said to the DTE so far.
struct Scene {
  // By default the plan is empty and the modem is off line. 38400 is the rate that CONNECT reports
  // when a plan entry names none.
  explicit Scene(std::vector<DialAnswer> plan = {}, bool connected = false, const ModemSettings& profile = {})
      : modem(std::move(plan), 38400, connected, 0, profile) {}

  // Bytes from the DTE at the present time; what the modem answered at once.
  std::string Send(std::string_view bytes) {
    // Advance runs at the same instant as the bytes, so whatever is due at once, such as a dial
    // with no delay, is already part of the returned text.
    modem.FromDte(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), now);
    modem.Advance(now);
    return Said();
  }
  // The clock moved on; what the modem said meanwhile.
  std::string At(Millis ms) {
    // The clock jumps in one step. The modem has to catch up on everything due in between, in its
    // order, and the text of all of it comes back together.
    now = ms;
    modem.Advance(now);
    return Said();
  }
  // Takes the output away as it reads it, so each call returns only what is new. FarEndGot and
  // Events work the same way on their own queues.
  std::string Said() {
    std::string text(modem.ToDte().begin(), modem.ToDte().end());
    modem.ToDte().clear();
    return text;
  }
  std::string FarEndGot() {
    std::string text(modem.ToFarEnd().begin(), modem.ToFarEnd().end());
    modem.ToFarEnd().clear();
    return text;
  }
  std::vector<LineEvent::Kind> Events() {
    std::vector<LineEvent::Kind> kinds;
    for (const LineEvent& e : modem.Events()) kinds.push_back(e.kind);
    modem.Events().clear();
    return kinds;
  }

  HayesModem modem;
  Millis now = 0;
};

// The first part of each expected text is the echo, the rest the answer. Echo happens as bytes
// arrive but settings change when the line runs: ATE0 is itself still echoed, while V0 and Q1
// already shape the answer to their own line. A backspace is echoed and takes a character off the
// line, even back past the AT.
TEST(HayesModem, CommandLinesAreEchoedAndAnswered) {
  struct Case {
    const char* typed;
    const char* said;
  };
  const Case cases[] = {
      {"AT\r", "AT\r\r\nOK\r\n"},
      {"at\r", "at\r\r\nOK\r\n"},
      {"ATZ\r", "ATZ\r\r\nOK\r\n"},
      {"AT&F E1 V1 X4 &C1 &D2 S0=0\r", "AT&F E1 V1 X4 &C1 &D2 S0=0\r\r\nOK\r\n"},
      {"ATQ9\r", "ATQ9\r\r\nERROR\r\n"},
      {"AT&Z\r", "AT&Z\r\r\nERROR\r\n"},
      {"AT&D4\r", "AT&D4\r\r\nERROR\r\n"},
      {"ATJ\r", "ATJ\r\r\nERROR\r\n"},
      {"ATS12?\r", "ATS12?\r\r\n050\r\n\r\nOK\r\n"},
      {"ATS300=1\r", "ATS300=1\r\r\nERROR\r\n"},
      {"ATS7\r", "ATS7\r\r\nERROR\r\n"},
      {"ATI\r", "ATI\r\r\nmodemsim\r\n\r\nOK\r\n"},
      {"ATO\r", "ATO\r\r\nNO CARRIER\r\n"},
      {"ATA\r", "ATA\r\r\nNO CARRIER\r\n"},
      {"ATH0\r", "ATH0\r\r\nOK\r\n"},
      // What comes before AT is not a command: the hang-up string's +++ in command state.
      {"+++ATH0\r", "+++ATH0\r\r\nOK\r\n"},
      {"junk\x01\xff\r\n", "junk\x01\xff\r\n"},
      {"ATE0X\bH\r", "ATE0X\bH\r\r\nOK\r\n"},
      {"ATX\b\b\bAT\r", "ATX\b\b\bAT\r\r\nOK\r\n"},
      {"ATV0\r", "ATV0\r0\r"},
      {"ATQ1\r", "ATQ1\r"},
      {"ATD;\r", "ATD;\r\r\nOK\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // A new modem for each case, so that E0, V0 or Q1 does not carry over to the next.
    Scene scene;
    EXPECT_EQ(scene.Send(c.typed), c.said);
  }
  Scene scene;
  // One E more than the limit makes the whole line an ERROR. substr skips the 43 echoed characters
  // before the carriage return.
  EXPECT_EQ(scene.Send("AT" + std::string(HayesModem::kMaxCommandLine + 1, 'E') + "\r").substr(43), "\r\r\nERROR\r\n");
  EXPECT_EQ(scene.Send("ATE0\r"), "ATE0\r\r\nOK\r\n");
  EXPECT_EQ(scene.Send("AT\r"), "\r\nOK\r\n") << "E0: no echo";
  EXPECT_EQ(scene.Send("A/"), "\r\nOK\r\n") << "A/ repeats the last line";
}

TEST(HayesModem, OnLineAtStartDtrDropHangsUpAndCarrierGoes) {
  Scene scene({}, true);
  EXPECT_TRUE(scene.modem.CarrierDetect());
  EXPECT_EQ(scene.Send("AT\r"), "") << "on line, commands are the caller's data";
  EXPECT_EQ(scene.FarEndGot(), "AT\r");
  const std::uint8_t typed[] = {'h', 'i'};
  scene.modem.FromFarEnd(typed);
  EXPECT_EQ(scene.Said(), "hi");
  // The default is &D2, so losing DTR ends the call. Said() does not advance the clock, so the
  // empty text afterwards is what SetDtr itself produced.
  scene.modem.SetDtr(false, 10);
  EXPECT_FALSE(scene.modem.CarrierDetect());
  EXPECT_EQ(scene.Events(), std::vector{LineEvent::Kind::kDropped});
  EXPECT_EQ(scene.Said(), "") << "&D2 hangs up without a word";
  scene.modem.SetDtr(true, 20);
  EXPECT_EQ(scene.Send("AT\r"), "AT\r\r\nOK\r\n");
}

// &D0 ignores the drop, &D1 goes to command state with an OK but keeps the call, and &D2 and &D3
// hang up silently.
TEST(HayesModem, DtrAndCarrierSwitchesChangeWhatDtrAndCdMean) {
  struct Case {
    const char* setting;
    bool carrierAfterDrop;
    const char* saidAtDrop;
  };
  const Case cases[] = {
      {"AT&D0\r", true, ""}, {"AT&D1\r", true, "\r\nOK\r\n"}, {"AT&D2\r", false, ""}, {"AT&D3\r", false, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    // The delay is 0, so the ATD below is on line before Send returns.
    Scene scene({{Result::kConnect, "", 0, {}}});
    EXPECT_EQ(scene.Send(c.setting), std::string(c.setting) + "\r\nOK\r\n");
    scene.Send("ATD5551234\r");
    ASSERT_TRUE(scene.modem.Online());
    // Discards anything still unread, so the later check sees only what the drop of DTR caused.
    scene.Said();
    scene.modem.SetDtr(false, 100);
    EXPECT_EQ(scene.modem.CarrierDetect(), c.carrierAfterDrop);
    EXPECT_EQ(scene.Said(), c.saidAtDrop);
  }
  Scene scene;
  scene.Send("AT&C0\r");
  // No call was ever made here, so with &C0 carrier detect says nothing about a connection.
  EXPECT_TRUE(scene.modem.CarrierDetect()) << "&C0: CD always on";
}

// The guard time is one second. An escape needs that much silence before its first + and after its
// last, and it only changes the modem to command state; the call goes on.
TEST(HayesModem, EscapeNeedsItsGuardTimesAndKeepsTheLine) {
  Scene scene({}, true);
  scene.At(5000);
  EXPECT_EQ(scene.Send("x+++"), "");
  EXPECT_EQ(scene.At(7000), "") << "no silence before the first +";
  scene.At(9000);
  scene.Send("+++");
  EXPECT_EQ(scene.At(9500), "") << "the guard time after the escape has not passed";
  // Sent at 9500, half a second after the last +, so the escape begun at 9000 is void and its
  // characters were plain data.
  scene.Send("y");
  EXPECT_EQ(scene.At(12000), "") << "a byte within the guard time cancels the escape";
  scene.Send("++");
  scene.At(12500);
  // The three + need not come together. The guard runs from the last one: 12500 + 1000 = 13500,
  // which is also the next deadline.
  scene.Send("+");
  EXPECT_EQ(scene.modem.NextDeadline(), 13500);
  EXPECT_EQ(scene.At(13500), "\r\nOK\r\n");
  EXPECT_EQ(scene.FarEndGot(),
            "x+++"
            "+++"
            "y"
            "+++")
      << "the escape's characters go out all the same";
  EXPECT_TRUE(scene.modem.CarrierDetect()) << "the connection stays up in command state";
  EXPECT_EQ(scene.Send("ATO\r"), "ATO\r\r\nCONNECT 38400\r\n");
  EXPECT_TRUE(scene.modem.Online());
  scene.At(14000);
  // ATO went on line at 13500, only 500 ms earlier, so this +++ is data.
  scene.Send("+++");
  EXPECT_EQ(scene.At(16000), "") << "ATO counts as data: no guard time of silence before this escape";
  scene.At(20000);
  scene.Send("+++");
  EXPECT_EQ(scene.At(21000), "\r\nOK\r\n");
  EXPECT_EQ(scene.Send("ATH0\r"), "ATH0\r\r\nOK\r\n");
  EXPECT_FALSE(scene.modem.CarrierDetect());
  // One drop in the whole test: neither the escapes nor ATO raised an event.
  EXPECT_EQ(scene.Events(), std::vector{LineEvent::Kind::kDropped});
}

// A modem that ignores DTR (&D0) keeps the caller's call through a DTR drop;
// only the escape, with a full guard time before and after, and ATH0 end it.
TEST(HayesModem, AModemThatIgnoresDtrIsHungUpOnlyByTheEscape) {
  const std::optional<ModemSettings> profile = HayesModem::ProfileOf("&D0");
  ASSERT_TRUE(profile);
  Scene scene({}, true, *profile);
  scene.modem.SetDtr(false, 1000);
  scene.modem.SetDtr(true, 1500);
  EXPECT_TRUE(scene.modem.Online());
  scene.At(2500);
  scene.Send("+++");
  EXPECT_EQ(scene.At(3490), "") << "0.99 s of silence after it is not the guard time";
  // The guard would have ended at 3500. At 3490 the modem is still on line, so the ATH0 is data
  // and cancels the escape.
  EXPECT_EQ(scene.Send("ATH0\r"), "");
  EXPECT_TRUE(scene.modem.Online()) << "ATH0 went to the caller";
  scene.At(5000);
  scene.Send("+++");
  // Read late, after the guard time, with no time passing for the modem in
  // between: the escape was taken when the guard ended, and ATH0 is a command.
  scene.now = 6044;
  // The guard ended at 6000, so the modem has to settle the escape before it looks at the new
  // bytes. That is why OK comes ahead of the echo of ATH0.
  EXPECT_EQ(scene.Send("ATH0\r"), "\r\nOK\r\nATH0\r\r\nOK\r\n");
  EXPECT_FALSE(scene.modem.CarrierDetect());
  // The first ATH0 reached the caller, the second did not.
  EXPECT_EQ(scene.FarEndGot(), "+++ATH0\r+++");
  EXPECT_EQ(scene.Events(), std::vector{LineEvent::Kind::kDropped});
}

// A profile starts from the factory values, DTR mode 2 and S12 at 50, and changes only what its
// commands name; case and spaces do not matter. Commands that act on the line (D, O, A), a value
// out of range and an S register without a value make the whole profile refused.
TEST(HayesModem, AProfileIsWhatItsCommandsSetAndAtzComesBackToIt) {
  const struct {
    const char* commands;
    bool taken;
    std::uint8_t dtrMode;
    std::uint8_t guard;  // S12
  } cases[] = {
      {"&D0", true, 0, 50}, {"&d0 s12=75", true, 0, 75}, {"E0V1&C1", true, 2, 50},
      {"&F", true, 2, 50},  {"D5551234", false, 0, 0},   {"O", false, 0, 0},
      {"A", false, 0, 0},   {"&D9", false, 0, 0},        {"S12", false, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.commands);
    const std::optional<ModemSettings> profile = HayesModem::ProfileOf(c.commands);
    ASSERT_EQ(profile.has_value(), c.taken);
    if (!profile) continue;
    EXPECT_EQ(profile->dtrMode, c.dtrMode);
    EXPECT_EQ(profile->registers[12], c.guard);
  }
  // The second argument is the base to build on, so the result has both S12=75 and &D0.
  const std::optional<ModemSettings> both = HayesModem::ProfileOf("S12=75", *HayesModem::ProfileOf("&D0"));
  ASSERT_TRUE(both);
  Scene scene({}, false, *both);
  // Changes only the settings in force. The stored profile keeps 0 and 75, which ATZ brings back
  // below, while &F passes over it to the factory's 2.
  scene.Send("AT&D2S12=50\r");
  EXPECT_EQ(scene.modem.Settings().dtrMode, 2);
  scene.Send("ATZ\r");
  EXPECT_EQ(scene.modem.Settings().dtrMode, 0) << "ATZ: the stored profile";
  EXPECT_EQ(scene.modem.Settings().registers[12], 75);
  scene.Send("AT&F\r");
  EXPECT_EQ(scene.modem.Settings().dtrMode, 2) << "&F: the factory's";
}

// A guard time of silence is enough: the first + exactly one guard time
// (S12 50, a second) after the last byte starts the escape.
TEST(HayesModem, AnEscapeExactlyOneGuardTimeAfterTheLastByteIsTaken) {
  Scene scene({}, true);
  scene.At(5000);
  scene.Send("x");
  // 6000 - 5000 is exactly the 1000 ms of the guard, so a test for more than the guard time would
  // fail here.
  scene.At(6000);
  scene.Send("+++");
  EXPECT_EQ(scene.At(6999), "");
  EXPECT_EQ(scene.At(7000), "\r\nOK\r\n");
  EXPECT_TRUE(scene.modem.CarrierDetect());
}

// Until the delay ends there is only the echo and no carrier. Text and carrier are separate:
// kCarrierOnly goes on line without a word, and kSilent gives neither.
TEST(HayesModem, EachDialIsAnsweredAsThePlanSaysAfterItsDelay) {
  struct Case {
    const char* name;
    DialAnswer answer;
    std::string said;  // at the delay's end
    bool online;
  };
  const Case cases[] = {
      {"connect at the DTE rate", {Result::kConnect, "", 3000, {}}, "\r\nCONNECT 38400\r\n", true},
      {"connect at a rate", {Result::kConnect, "14400/ARQ", 3000, {}}, "\r\nCONNECT 14400/ARQ\r\n", true},
      {"busy", {Result::kBusy, "", 3000, {}}, "\r\nBUSY\r\n", false},
      {"no carrier", {Result::kNoCarrier, "", 3000, {}}, "\r\nNO CARRIER\r\n", false},
      {"no dial tone", {Result::kNoDialtone, "", 3000, {}}, "\r\nNO DIALTONE\r\n", false},
      {"no answer", {Result::kNoAnswer, "", 3000, {}}, "\r\nNO ANSWER\r\n", false},
      {"error", {Result::kError, "", 3000, {}}, "\r\nERROR\r\n", false},
      {"carrier without a word", {Result::kCarrierOnly, "", 3000, {}}, "", true},
      {"silent", {Result::kSilent, "", 3000, {}}, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene scene({c.answer});
    EXPECT_EQ(scene.Send("ATDT1-613-555-1234\r"), "ATDT1-613-555-1234\r");
    // One millisecond early, to pin the answer to the end of the delay.
    EXPECT_EQ(scene.At(2999), "");
    EXPECT_FALSE(scene.modem.CarrierDetect());
    EXPECT_EQ(scene.At(3000), c.said);
    EXPECT_EQ(scene.modem.CarrierDetect(), c.online);
    // Nothing follows the answer, and a silent dial is not given up by itself within this minute.
    EXPECT_EQ(scene.At(60000), "");
  }
}

// Chatter is spread evenly over the delay: three items in 4000 ms make four steps of 1000. The
// second dial, at 2000, therefore gives RING at 3000, OK at 4000, the echo at 5000 and CONNECT at
// 6000.
TEST(HayesModem, ChatterComesFirstAndTheLastAnswerRepeats) {
  Scene scene({{Result::kBusy, "", 2000, {}},
               {Result::kConnect,
                "2400",
                4000,
                {DialAnswer::Chatter::kRing, DialAnswer::Chatter::kOk, DialAnswer::Chatter::kEcho}}});
  scene.Send("ATDT5551234\r");
  EXPECT_EQ(scene.At(2000), "\r\nBUSY\r\n");
  scene.Send("ATDT5551234\r");
  EXPECT_EQ(scene.At(3000), "\r\nRING\r\n");
  EXPECT_EQ(scene.At(4000), "\r\nOK\r\n");
  EXPECT_EQ(scene.At(5000), "\r\nATDT5551234\r\n");
  EXPECT_EQ(scene.At(6000), "\r\nCONNECT 2400\r\n");
  // These are all the events so far, so the busy dial raised none.
  EXPECT_EQ(scene.Events(), (std::vector{LineEvent::Kind::kRinging, LineEvent::Kind::kAnswered}));
  scene.At(7000);
  scene.modem.FarEndHangsUp(scene.now);
  EXPECT_EQ(scene.Said(), "\r\nNO CARRIER\r\n") << "the caller's carrier went";
  scene.Send("ATDT5551234\r");
  EXPECT_EQ(scene.At(8000), "\r\nRING\r\n");
  // The plan has two entries, and the third dial uses the last one again. Dialed at 7000, it has
  // its remaining steps at 9000, 10000 and 11000, and one jump of the clock delivers them in
  // order.
  EXPECT_EQ(scene.At(11000), "\r\nOK\r\n\r\nATDT5551234\r\n\r\nCONNECT 2400\r\n");
  EXPECT_EQ(scene.modem.Dials(), 3u);
  EXPECT_EQ(scene.Send("ATDT5551234\r"), "") << "on line: no dialing";
}

TEST(HayesModem, ADialIsAbandonedByAKeyOrDtrAndNeedsSomebodyToAnswer) {
  {
    Scene scene({{Result::kSilent, "", 3000, {}}});
    scene.Send("ATDT5551234\r");
    // The key only breaks off the dial. It is not echoed and does not end up in the next command
    // line.
    EXPECT_EQ(scene.Send("x"), "\r\nNO CARRIER\r\n");
    EXPECT_EQ(scene.Send("AT\r"), "AT\r\r\nOK\r\n");
  }
  {
    Scene scene({{Result::kSilent, "", 3000, {}}, {Result::kConnect, "", 1000, {}}});
    scene.Send("ATDT5551234\r");
    // Dropping DTR also ends the wait, but without NO CARRIER. The abandoned dial has used up its
    // plan entry, so the next one gets the CONNECT.
    scene.modem.SetDtr(false, 45000);
    scene.modem.SetDtr(true, 45500);
    EXPECT_EQ(scene.Said(), "");
    scene.Send("ATDT5551234\r");
    EXPECT_EQ(scene.At(46500), "\r\nCONNECT 38400\r\n");
  }
  {
    Scene scene({{Result::kConnect, "", 1000, {}}});
    // The plan says connect, but with nobody to reach the modem answers NO CARRIER, still after
    // the planned delay.
    scene.modem.SetFarEndReachable(false);
    scene.Send("ATDT5551234\r");
    EXPECT_EQ(scene.At(1000), "\r\nNO CARRIER\r\n");
    EXPECT_FALSE(scene.modem.CarrierDetect());
  }
}

}  // namespace
}  // namespace torvik::modemsim
