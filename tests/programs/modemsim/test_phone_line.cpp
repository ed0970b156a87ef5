// The phone line: the board's side and the far end joined through the modem,
// with the scripted caller and with a person's terminal.
#include <gtest/gtest.h>

#include <string>

#include "programs/modemsim/phone_line.h"
#include "programs/modemsim/rfc2217_server_codec.h"

namespace torvik::modemsim {
namespace {

// The span points into the caller's text and copies nothing, so the text must outlive the call
// that uses it. The string literals passed in this file do.
std::span<const std::uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Emptying the buffer makes each check cover only the bytes that arrived since the last Take on
// that side. Leaving one out makes the next expectation see both pieces.
std::string Take(std::vector<std::uint8_t>& bytes) {
  std::string text(bytes.begin(), bytes.end());
  bytes.clear();
  return text;
}

bool Carrier(const PhoneLine& line) { return (line.ModemLines() & rfc2217::kModemCarrier) != 0; }

// Time is the last argument of the calls, in milliseconds, and no real clock is read. The test
// plays one session in order: the first call, the hang-up, a busy dial, an answered dial and the
// second code prompt.
TEST(PhoneLine, TheScriptedCallerAnswersTheBoardThroughTheModem) {
  ModemScenario scenario;
  scenario.dials = {{DialAnswer::Result::kBusy, "", 2000, {}}, {DialAnswer::Result::kConnect, "14400", 5000, {}}};
  PhoneLine line(scenario, 0);
  line.DteConnected(0);
  EXPECT_TRUE(Carrier(line)) << "the caller is on line when the board starts";
  line.FromDte(Bytes("Write this number down: > 1234 <\r\nEnter your verification number:     \b\b\b\b"), 100);
  // The caller takes 1234 from the board's own text and ends it with a carriage return.
  EXPECT_EQ(Take(line.ToDte()), "1234\r");
  line.FromDte(Bytes("Press ENTER to hang up, or ESC to abort ... "), 200);
  EXPECT_EQ(Take(line.ToDte()), "\r");
  // The hang-up string: DTR down and up, +++, ATH0.
  line.SetDtr(false, 1000);
  EXPECT_FALSE(Carrier(line));
  line.SetDtr(true, 1500);
  // DTR has already ended the call, so the modem is in command mode and echoes +++ along with
  // ATH0. One OK follows for the whole line.
  line.FromDte(Bytes("+++ATH0\r"), 2500);
  EXPECT_EQ(Take(line.ToDte()), "+++ATH0\r\r\nOK\r\n");
  line.FromDte(Bytes("ATDT1-613-555-1234\r"), 3000);
  EXPECT_EQ(line.NextDeadline(), 5000);  // BUSY, two seconds on
  line.Advance(5000);
  EXPECT_EQ(Take(line.ToDte()), "ATDT1-613-555-1234\r\r\nBUSY\r\n");
  line.FromDte(Bytes("ATDT1-613-555-1234\r"), 9000);
  // Dialled at 9000 with the second answer's wait of 5000, the call connects at 14000.
  line.Advance(14000);
  EXPECT_EQ(Take(line.ToDte()), "ATDT1-613-555-1234\r\r\nCONNECT 14400\r\n");
  EXPECT_TRUE(Carrier(line));
  // This text does not show the code again, so the caller has to remember 1234 from the first
  // call.
  line.FromDte(Bytes("You have 60 seconds ...\r\nEnter your verification number: "), 15000);
  EXPECT_EQ(Take(line.ToDte()), "1234\r") << "the caller who answered the call-back types the code again";
  std::string notes;
  for (const std::string& note : line.Notes()) notes += note + "\n";
  // Notes are searched and not compared whole, so other notes may come between. Dials are counted
  // from 1, so the answered call is dial 2.
  EXPECT_NE(notes.find("modem: dial 2: CONNECT 14400"), std::string::npos) << notes;
  EXPECT_NE(notes.find("caller: answers the call-back"), std::string::npos) << notes;
}

TEST(PhoneLine, APersonHearsTheLineAsTheirOwnModemWouldTellIt) {
  ModemScenario scenario;
  scenario.caller = CallerKind::kPerson;
  // The person's side of the call-back is timed from the dial at 100: RING has been heard by 2100,
  // and CONNECT comes at 4100, after the full 4000.
  scenario.dials = {{DialAnswer::Result::kConnect, "2400", 4000, {}}};
  PhoneLine line(scenario, 0);
  line.DteConnected(0);
  EXPECT_FALSE(Carrier(line)) << "no call before the person arrives";
  line.PersonArrived(10);
  EXPECT_TRUE(Carrier(line));
  EXPECT_EQ(Take(line.ToPerson()), "\r\nCONNECT 38400\r\n");
  line.FromDte(Bytes("\x1b[1;33mTORVIK\r\n"), 20);
  EXPECT_EQ(Take(line.ToPerson()), "\x1b[1;33mTORVIK\r\n") << "the board's bytes pass as they are";
  line.FromPerson(Bytes("555-1234\r"), 30);
  EXPECT_EQ(Take(line.ToDte()), "555-1234\r");
  line.SetDtr(false, 40);
  EXPECT_EQ(Take(line.ToPerson()), "\r\nNO CARRIER\r\n");
  line.SetDtr(true, 50);
  line.FromDte(Bytes("ATDT5551234\r"), 100);
  line.Advance(2100);
  EXPECT_EQ(Take(line.ToPerson()), "\r\nRING\r\n");
  line.Advance(4100);
  EXPECT_EQ(Take(line.ToPerson()), "\r\nCONNECT 2400\r\n");
  // The board's side was not emptied during the dial, so this shows all it received: its echo and
  // the result. The RING went to the person alone.
  EXPECT_EQ(Take(line.ToDte()), "ATDT5551234\r\r\nCONNECT 2400\r\n");
  line.PersonLeft(5000);
  EXPECT_FALSE(Carrier(line));
  EXPECT_EQ(Take(line.ToDte()), "\r\nNO CARRIER\r\n");
  // Nobody at the caller's terminal: the call-back is not answered.
  line.FromDte(Bytes("ATDT5551234\r"), 6000);
  // The wait is the same 4000 from the dial at 6000, but with the person gone it ends in NO
  // CARRIER.
  line.Advance(10000);
  EXPECT_EQ(Take(line.ToDte()), "ATDT5551234\r\r\nNO CARRIER\r\n");
}

}  // namespace
}  // namespace torvik::modemsim
