// ReadLine: the edit field, its echo and editing, pre-filled text, hooks and the cursor.
#include <gtest/gtest.h>

#include <string>

#include "door/door_channel.h"
#include "door/fossil_channel.h"
#include "door_fixture.h"

namespace torvik {
namespace {

// The caller types on the line; what the caller's terminal receives is the echo.
class ReadLineTest : public DoorTest {
 protected:
  void SetUp() override { ASSERT_TRUE(remote_.Init(kTestPort, true, 0, kEmulationPlain)); }

  // Types the keys, then reads a line of maxLen cells pre-filled with `start`.
  std::string Read(std::string_view keys, std::uint8_t maxLen, std::string_view start = "") {
    driver.Receive(kTestPort, keys);
    PString s(start);
    remote_.ReadLine(s, maxLen);
    return s.str();
  }
  std::string Echo() { return driver.SentText(kTestPort); }

  FossilChannel remote_{services};
};

TEST_F(ReadLineTest, FullFieldReplacesItsLastCharacter) {
  EXPECT_EQ(Read("abcde\r", 4), "abce");
  EXPECT_EQ(Echo(),
            "    \b\b\b\b"  // the empty field, cursor on its first cell
            "abc"
            "d\b"       // the field is full: the cursor stays on its last cell
            "e\b"       // replaces the d
            "\b\b\b");  // back to the first cell
}

TEST_F(ReadLineTest, PreFilledTextIsDrawnAndEditable) {
  EXPECT_EQ(Read("\bX\r", 5, "ab"), "aX");
  EXPECT_EQ(Echo(),
            "ab   \b\b\b"
            "\b \b"
            "X"
            "\b\b");
}

TEST_F(ReadLineTest, PreFilledTextLongerThanTheFieldIsCutFirst) {
  EXPECT_EQ(Read("\r", 3, "hello"), "hel");
  EXPECT_EQ(Echo(),
            "hel\b"
            "\b\b");
}

TEST_F(ReadLineTest, BackspaceRules) {
  const struct {
    std::string keys;
    std::string start;
    std::string line;
    std::string echo;
  } cases[] = {
      // At the first position a BS does nothing and echoes nothing.
      {"\b\bz\r", "", "z",
       "   \b\b\b"
       "z"
       "\b"},
      // In a full field BS blanks the last cell with space and BS only.
      {"\b\r", "abc", "ab",
       "abc\b"
       " \b"
       "\b\b"},
      // Rubbing out everything leaves an empty line and the cursor where it started.
      {"\b\b\r", "ab", "",
       "ab \b"
       "\b \b"
       "\b \b"},
  };
  std::uint16_t port = 1;  // a line of its own for every case
  for (const auto& c : cases) {
    FossilChannel remote(services);
    ASSERT_TRUE(remote.Init(port, true, 0, kEmulationPlain));
    driver.Receive(port, c.keys);
    PString s(c.start);
    remote.ReadLine(s, 3);
    EXPECT_EQ(s.str(), c.line) << c.start;
    EXPECT_EQ(driver.SentText(port), c.echo) << c.start;
    ++port;
  }
}

TEST_F(ReadLineTest, ControlKeysAreIgnoredAndHighBytesAreCharacters) {
  std::string keys = "\n\x1b\t\x03\x7f\x80\xff\r";
  EXPECT_EQ(Read(keys, 6), "\x7f\x80\xff");
  EXPECT_EQ(Echo(),
            "      \b\b\b\b\b\b"
            "\x7f\x80\xff"
            "\b\b\b");
}

TEST_F(ReadLineTest, FlagsMaskTheEchoAndLetAFullFieldEndTheLine) {
  remote_.InputFlags = kInputEchoMask | kInputFullFieldEnds;
  EXPECT_EQ(Read("1234"
                 "5\r",
                 4),
            "1234");
  EXPECT_EQ(Echo(),
            "    \b\b\b\b"
            "***"
            "*\b"
            "\b\b\b");
  EXPECT_EQ(driver.PendingInput(kTestPort), 2u);  // the 5 and the CR are still unread
}

TEST_F(ReadLineTest, HooksRunWhenTheFieldIsDrawnAndOnEveryPoll) {
  CountingHook hook;
  remote_.AddIdleHook(hook.hook());
  driver.ReceiveAt(kTestPort, 1003, "a\r");
  PString s;
  remote_.ReadLine(s, 2);
  // The drawing once, four polls for the a (three of them empty), one for the CR.
  EXPECT_EQ(hook.runs, 6);
  EXPECT_EQ(s.str(), "a");
}

TEST_F(ReadLineTest, FieldOfNoCellsReadsNothing) {
  driver.Receive(kTestPort, "a\r");
  PString s("xyz");
  remote_.ReadLine(s, 0);
  EXPECT_EQ(s.str(), "");
  EXPECT_EQ(Echo(), "");
}

// The field's text comes from the caller's record: on the console its BS
// bytes are drawn and cannot walk back over the prompt; the caller gets the
// bytes as they are.
TEST_F(DoorTest, PreFilledTextIsDrawnOnTheConsoleAndSentAsItIsToTheCaller) {
  DoorChannel door(services);
  ASSERT_TRUE(door.Init(kTestPort, true, 0, kEmulationPlain));
  screen.PutText("number: ");
  driver.Receive(kTestPort, "\r");
  PString s(std::string(4, '\b'));
  door.ReadLine(s, 6);
  EXPECT_EQ(s.str(), std::string(4, '\b'));
  EXPECT_EQ(Row(1, 16), "number: \b\b\b\b    ");
  EXPECT_EQ(driver.SentText(kTestPort),
            "\b\b\b\b  \b\b"
            "\b\b\b\b");
  EXPECT_EQ(screen.CursorColumn(), 9);
}

TEST_F(DoorTest, LocalCursorKeyEntersItsScanCodeAndTheCursorEndsOnTheFirstCell) {
  DoorChannel door(services);
  ASSERT_TRUE(door.Init(kNoRemotePort, false, 0, kEmulationPlain));
  screen.PutText(">");
  screen.PushKeys(
      std::string_view("1\0\x4B"
                       "2\r",
                       5));  // 1, left arrow, 2
  PString s;
  door.ReadLine(s, 20);
  EXPECT_EQ(s.str(), "1K2");
  EXPECT_EQ(Row(1, 5), ">1K2 ");
  EXPECT_EQ(screen.CursorColumn(), 2);
  EXPECT_EQ(screen.CursorRow(), 1);
}

}  // namespace
}  // namespace torvik
