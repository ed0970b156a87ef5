// The dialogue's stages on their own: the number's forms, the number field,
// the code typed back, the code line in the caller's emulation, the drain.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "call_fixture.h"
#include "programs/torvik/run_end.h"

namespace torvik {
namespace {

using testing::Caller;
using testing::CallFixture;
using testing::kCode;

class VerificationDialogue : public CallFixture {};

TEST_F(VerificationDialogue, NormaliseNumberTakesSevenTenOrElevenDigits) {
  Verification& v = Start();
  const struct {
    const char* entry;
    bool accepted;
    const char* number;
  } cases[] = {
      {"555-1234", true, "1-613-555-1234"},
      {"(613) 555-1234", true, "1-613-555-1234"},
      {"613.555.1234", true, "1-613-555-1234"},
      {"1 613 555 1234", true, "1-613-555-1234"},
      {"416 555 0199", true, "1-416-555-0199"},
      {"call 555 1234 please", true, "1-613-555-1234"},
      {"", false, ""},
      {"555-12345", false, "555-12345"},
      {"555-123456", false, "555-123456"},
      {"1-613-555-12345", false, "1-613-555-12345"},
      {"2-613-555-1234", false, "2-613-555-1234"},
  };
  for (const auto& c : cases) {
    PString number(c.entry);
    EXPECT_EQ(v.NormaliseNumber(number), c.accepted) << c.entry;
    EXPECT_EQ(number, c.number) << c.entry;
  }
}

TEST_F(VerificationDialogue, NumberFieldIsOfferedAgainAsTypedUntilItNormalises) {
  Verification& v = Start();
  // The field holds the board's 613-555-1234: erased, an eight-digit number,
  // refused; erased again, a local number.
  driver.Receive(0, std::string(12, '\b') + "12345678\r" + std::string(8, '\b') + "(613) 555-1234\r");
  v.AskNumber();
  EXPECT_EQ(v.Number, "1-613-555-1234");
  EXPECT_EQ(driver.PendingInput(0), 0u);
  v.Done();
  EXPECT_EQ(LogEvents(), "User supplied number: 12345678\nUser supplied number: (613) 555-1234\n");
  // The second field is drawn over the first, with what was typed.
  EXPECT_NE(driver.SentText(0).find("12345678\b\b\b\b\b\b\b\b12345678            \b\b\b\b\b\b\b\b\b\b\b\b"),
            std::string::npos)
      << driver.SentText(0);
  EXPECT_NE(Screen().find("Enter your telephone number: (613) 555-1234\n"), std::string::npos) << Screen();
}

// The board's number for the caller pre-fills the field: 14 BS bytes there
// are drawn on the console and leave the prompt whole; the caller's
// terminal gets them as they are.
TEST_F(VerificationDialogue, ThePhoneFromTheRecordIsDrawnNotObeyedOnTheConsole) {
  WriteDropFile(Caller{.phone = std::string(14, '\b')});
  Verification& v = Start();
  driver.Receive(0, std::string(14, '\b') + "555-1234\r");
  v.AskNumber();
  EXPECT_EQ(v.Number, "1-613-555-1234");
  EXPECT_NE(Screen().find("Enter your telephone number: 555-1234\n"), std::string::npos) << Screen();
  EXPECT_NE(Shown().find("Enter your telephone number: " + std::string(14, '\b') + "      "), std::string::npos);
  EXPECT_NE(driver.SentText(0).find("Enter your telephone number: " + std::string(14, '\b') + "      \b\b\b\b\b\b"),
            std::string::npos);
  v.Done();
}

// A caller who types what is no number again and again ends the run after
// the twentieth in a row, logged; the nineteenth still gets the field back.
TEST_F(VerificationDialogue, TwentyRefusedNumbersInARowEndTheRun) {
  for (const int refused : {19, 20}) {
    SCOPED_TRACE(refused);
    std::filesystem::remove(tree.Path("torvik.log"));
    Verification& v = Start();
    std::string keys;
    for (int i = 0; i < refused; ++i) keys += std::string(12, '\b') + "1\r";
    driver.Receive(0, keys + std::string(12, '\b') + "555-1234\r");
    std::string events;
    for (int i = 0; i < refused; ++i) events += "User supplied number: 1\n";
    if (refused < 20) {
      v.AskNumber();
      EXPECT_EQ(v.Number, "1-613-555-1234");
      events += "User supplied number: 555-1234\n";
    } else {
      EXPECT_THROW(v.AskNumber(), RunEnded);
      events += "No valid number after 20 entries.\n";
      EXPECT_NE(driver.SentText(0).find("No valid number after 20 entries.\r\n"), std::string::npos);
    }
    v.Done();
    EXPECT_EQ(LogEvents(), events);
  }
}

TEST_F(VerificationDialogue, AskCodeGivesItsTriesAndComparesWholeTexts) {
  const struct {
    const char* name;
    std::string attempts;
    std::vector<std::string> entries;
    bool typed;
  } cases[] = {
      {"right at once", "3", {kCode}, true},
      {"leading zero left out, then right", "3", {"980", kCode}, true},
      {"three wrong", "3", {"9999", "9999", "9999"}, false},
      {"one try", "1", {"9999"}, false},
      {"no tries still gives one", "0", {"9999"}, false},
      {"no tries, right", "0", {kCode}, true},
      {"255 tries end after the 255th", "255", std::vector<std::string>(255, "9999"), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(tree.Path("torvik.log"));
    WriteCallConfig("PW_ATTEMPTS " + c.attempts + "\r\n");
    Verification& v = Start();
    v.Code = PString(kCode);
    std::string keys;
    for (const std::string& entry : c.entries) keys += entry + "\r";
    driver.Receive(0, keys + kCode + "\r");  // one entry more than the tries take
    EXPECT_EQ(v.AskCode(), c.typed);
    EXPECT_EQ(driver.PendingInput(0), kCode.size() + 1);
    driver.PurgeInput(0);
    v.Done();
    std::string events;
    for (std::size_t i = 0; i < c.entries.size(); ++i) events += "User supplied password.\n";
    EXPECT_EQ(LogEvents(), events);
  }
}

TEST_F(VerificationDialogue, AWrongEntryIsShownBackInLightRed) {
  WriteDropFile(Caller{.emulation = 1});
  Verification& v = Start();
  v.Code = PString(kCode);
  driver.Receive(0, "980\r0980\r");
  EXPECT_TRUE(v.AskCode());
  EXPECT_EQ(driver.SentText(0),
            "\x1B[37mEnter your verification number: \x1B[1;37m    \b\b\b\b980\b\b\b980\x1B[31m incorrect.\r\n"
            "\x1B[0;37mEnter your verification number: \x1B[1;37m    \b\b\b\b0980\b\b\b\b\r\n\r\n");
}

// The code line in each emulation, from a fresh line (attribute 0).
TEST_F(VerificationDialogue, CodeLineInTheCallersEmulation) {
  const std::string tail = "\r\n\r\nPress ENTER to continue, or ESC to abort ... \r\n";
  const struct {
    std::uint8_t emulation;
    std::string bytes;
  } cases[] = {
      {0, "[PASSCODE]\r\nWrite this number down: > 0980 <" + tail},
      {1,
       "[PASSCODE]\r\n\x1B[1;33mWrite this number down: \x1B[5;37m> \x1B[0;1;37m0980\x1B[5;37m <\x1B[0;1;37m" + tail},
      {2,
       "[PASSCODE]\r\n\x16\x01\x0EWrite this number down: \x16\x01\x0F\x16\x02> \x16\x01\x0F"
       "0980\x16\x02 <"
       "\x16\x01\x0F" +
           tail},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.emulation));
    WriteDropFile(Caller{.emulation = c.emulation});
    Verification& v = Start();
    driver.Receive(0, "\r");
    const std::string before = driver.SentText(0);
    v.MakeCode();
    EXPECT_EQ(v.Code, kCode);
    EXPECT_EQ(driver.SentText(0).substr(before.size()), c.bytes);
    v.Done();
  }
  EXPECT_NE(Screen().find("Write this number down: > 0980 <\n"), std::string::npos) << Screen();
}

TEST_F(VerificationDialogue, TwoRunsInTheSameSecondDrawDifferentCodes) {
  // 200 pairs of runs on one clock: chance makes 0.02 pairs equal; more than
  // 2 happens about once in a million runs. A clock-seeded draw makes all 200 equal.
  constexpr int kPairs = 200;
  int equal = 0;
  std::vector<std::string> drawn;
  for (int i = 0; i < kPairs; ++i) {
    PString codes[2];
    for (PString& code : codes) {
      Verification v(services, Args({}));
      v.Init();
      screen.PushKeys("\r");
      v.MakeCode();
      code = v.Code;
      drawn.push_back(code.str());
      v.Done();
    }
    equal += codes[0] == codes[1] ? 1 : 0;
  }
  EXPECT_LE(equal, 2);
  const std::string log = LogText();
  for (const std::string& code : drawn) EXPECT_EQ(log.find(code), std::string::npos) << code;
}

TEST_F(VerificationDialogue, DrainLineWaitsForTheOutputThenTwoSecondsWithTheHooksRunning) {
  Verification& v = Start();
  const std::int32_t start = clock.Now();
  driver.HoldOutput(0, 20);
  v.DrainLine();
  EXPECT_EQ(clock.Now(), start + 20 + 37);
  EXPECT_EQ(screen.RowText(25).substr(70, 8), "00:29:57");  // the clock hook ran throughout

  driver.HoldOutput(0, 20);
  driver.DropCarrierAt(0, clock.Now() + 10);  // the watch is in the list: the caller's hang-up ends it
  EXPECT_THROW(v.DrainLine(), RunEnded);
  v.Done();
  EXPECT_EQ(LogEvents(), "Carrier lost.\n");
}

}  // namespace
}  // namespace torvik
