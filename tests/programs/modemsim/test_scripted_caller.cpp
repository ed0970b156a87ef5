// The scripted caller: whole calls as the caller's terminal receives them,
// in ANSI and AVATAR, and the keys the script types back.
#include <gtest/gtest.h>

#include <string>

#include "programs/modemsim/scripted_caller.h"

namespace torvik::modemsim {
namespace {

// The verifier's screens, with its ANSI colours, in the order of a call.
const std::string kWhite = "\x1b[0;1;37m";
const std::string kGrey = "\x1b[0;37m";
const std::string kBlink = "\x1b[5;37m";

// An edit field of `cells` drawn with `text`, the cursor after the text.
std::string Field(const std::string& text, std::size_t cells) {
  // With 12 characters in 20 cells, 8 blanks follow the text and 8 backspaces return over them. A
  // full field has no blanks, so one backspace puts the cursor on its last cell. The text must
  // fit, since the unsigned subtraction would wrap.
  const std::size_t back = text.size() == cells ? 1 : cells - text.size();
  return text + std::string(cells - text.size(), ' ') + std::string(back, '\b');
}

// These strings are built from the colours above when the program starts, in the order they are
// defined, so the colours must stay before them.
const std::string kNumberPrompt = kGrey + "Enter your telephone number: " + kWhite + Field("613-555-1234", 20);
const std::string kAccepted = "\r\n\r\n" + std::string("\x1b[1;33mNumber to be dialed: ") + kWhite +
                              "1-613-555-1234\r\n\r\nPress ENTER to continue, or ESC to abort ... ";
// Colour changes and the blinking arrows stand between the label and the digits, so the caller has
// to find the code past both. Its leading zeros show whether it is kept as text: as a number, 0042
// would come back as 42.
const std::string kCodeShown = "\r\n\x1b[2J\x1b[1;33mWrite this number down: " + kBlink + "> " + kWhite + "0042" +
                               kBlink + " <" + kWhite + "\r\n\r\nPress ENTER to continue, or ESC to abort ... ";
const std::string kCodePrompt = kGrey + "Enter your verification number: " + kWhite + Field("", 4);
const std::string kHangUpPrompt =
    "\x1b[1;32mThis system is now ready to hang up and call you back.\r\n\r\n"
    "Press ENTER to hang up, or ESC to abort ... ";
const std::string kVerifyPrompt =
    "\x1b[2J\x1b[1;36mYou have " + kWhite + "60 seconds and 3 tries ...\r\n\r\n" + kCodePrompt;

struct Call {
  explicit Call(CallerScript script) : caller(std::move(script), true) {}
  // What the caller typed after the terminal got these bytes.
  std::string Show(std::string_view bytes, Millis at = 0) {
    caller.Receive(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), at);
    // Receiving alone does not release the keys. Advancing to the same moment lets out those
    // already due, while keys of a script with delays wait for a later Advance.
    caller.Advance(at);
    return Typed();
  }
  std::string Typed() {
    std::string keys(caller.Typed().begin(), caller.Typed().end());
    // Emptying the caller's own buffer makes each result hold only the keys typed since the last
    // look.
    caller.Typed().clear();
    return keys;
  }
  ScriptedCaller caller;
};

TEST(ScriptedCaller, APassingCallKeepsTheNumberAndTypesTheNotedCodeTwice) {
  Call call({});
  // A bare Enter keeps the number that the field already shows.
  EXPECT_EQ(call.Show("\x1b[2JTORVIK v1.0\r\n" + kNumberPrompt), "\r");
  EXPECT_EQ(call.Show(std::string(12, '\b') + kAccepted), "\r");
  EXPECT_EQ(call.Show(kCodeShown), "\r");
  EXPECT_EQ(call.caller.NotedCode(), "0042");
  EXPECT_EQ(call.Show(kCodePrompt), "0042\r");
  EXPECT_EQ(call.Show("0042\r\n\r\n" + kHangUpPrompt), "\r");
  call.caller.LineDropped();
  EXPECT_EQ(call.Show("Hanging up ... "), "") << "nothing reaches a dead line";
  call.caller.CalledBack();
  // The code noted before the line dropped must outlast the call-back, as this screen does not
  // show it again.
  EXPECT_EQ(call.Show(kVerifyPrompt), "0042\r");
  EXPECT_EQ(call.Show("\r\n\r\nPress ENTER to return to system ... "), "\r");
}

TEST(ScriptedCaller, TheScriptChoosesEntriesAndWhatHappensAtEachMoment) {
  struct Case {
    const char* name;
    CallerScript script;
    // At the number, dialed, code and confirm prompts, the confirm prompt
    // again after a wrong entry when retried, the hang-up and verify prompts.
    std::vector<std::string> typed;
    bool hangsUp = false;
    bool retried = false;
  };
  // Builds a script that departs from the defaults at one moment only, so a row's result can be
  // traced to that action.
  auto at = [](Moment moment, Action action) {
    CallerScript script;
    script.at[static_cast<std::size_t>(moment)] = action;
    return script;
  };
  // A wrong entry is made from the noted code, 0042 giving 0043, so the text beside the kind stays
  // empty.
  CallerScript wrongAfter;
  wrongAfter.verify = {{CodeEntry::Kind::kWrong, ""}};
  CallerScript digits;
  // One entry is used for each showing of the confirm prompt: 42 exactly as given, then the noted
  // 0042 when the prompt returns.
  digits.confirm = {{CodeEntry::Kind::kDigits, "42"}, {CodeEntry::Kind::kRight, ""}};
  const Case cases[] = {
      {"wrong code after the call-back", wrongAfter, {"\r", "\r", "\r", "0042\r", "\r", "0043\r"}},
      {"given digits, then right", digits, {"\r", "\r", "\r", "42\r", "0042\r", "\r", "0042\r"}, false, true},
      {"Esc at the number shown", at(Moment::kDialed, Action::kEscape), {"\r", "\x1b", "\r", "0042\r", "\r", "0042\r"}},
      {"Esc at the hang-up", at(Moment::kHangUp, Action::kEscape), {"\r", "\r", "\r", "0042\r", "\x1b", "0042\r"}},
      {"silent from the code on", at(Moment::kCode, Action::kSilent), {"\r", "\r", "", "", "", ""}},
      {"hangs up at the confirmation", at(Moment::kConfirm, Action::kHangUp), {"\r", "\r", "\r", "", "", ""}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Call call(c.script);
    std::vector<std::string> typed;
    typed.push_back(call.Show(kNumberPrompt));
    typed.push_back(call.Show(std::string(12, '\b') + kAccepted));
    typed.push_back(call.Show(kCodeShown));
    typed.push_back(call.Show(kCodePrompt));
    // Taking the hang-up also resets it, which is why the check at the end of the loop expects
    // false even for the caller who did hang up.
    EXPECT_EQ(call.caller.TakeHangUp(), c.hangsUp);
    // Only the retried case sees the prompt twice, so its list has seven entries where the others
    // have six.
    if (c.retried) typed.push_back(call.Show("42\r\n\x1b[1;31m incorrect.\r\n" + kCodePrompt));
    typed.push_back(call.Show(kHangUpPrompt));
    // The line drops and the call comes back in every case, even after a hang-up or silence, to
    // show that such a caller types nothing at the verify prompt either.
    call.caller.LineDropped();
    call.caller.CalledBack();
    typed.push_back(call.Show(kVerifyPrompt));
    EXPECT_EQ(typed, c.typed);
    EXPECT_FALSE(call.caller.TakeHangUp());
  }
}

TEST(ScriptedCaller, ARefusedNumberIsFollowedByTheNextOneAfterTheFieldComesBack) {
  CallerScript script;
  script.numbers = {"555-12", "(613) 555-1234"};
  Call call(script);
  // One backspace for each of the field's 20 cells clears it whatever the length of the text in
  // it.
  const std::string clear(20, '\b');
  EXPECT_EQ(call.Show(kNumberPrompt), clear + "555-12\r");
  // The echo: the old text erased, the new one typed, the cursor back, and
  // the field drawn again with what was typed.
  std::string erase;
  // Each round rubs out one character, and 613-555-1234 has 12.
  for (int i = 0; i < 12; ++i) erase += "\b \b";
  EXPECT_EQ(call.Show(erase + "555-1"), "");
  EXPECT_EQ(call.Show("2" + std::string(6, '\b')), "") << "no verdict yet";
  // The refusal has no message of its own: the field drawn again with the cursor after the text is
  // what brings the next number. The 6 backspaces before it only took the cursor to the field's
  // start, so typing then would have been too early.
  EXPECT_EQ(call.Show(Field("555-12", 20)), clear + "(613) 555-1234\r");
  std::string erase6;
  for (int i = 0; i < 6; ++i) erase6 += "\b \b";
  EXPECT_EQ(call.Show(erase6 + "(613) 555-1234" + std::string(14, '\b') + kAccepted), "\r");
}

TEST(ScriptedCaller, ANumberFieldByteByByteAndTheCodeInAvatar) {
  CallerScript script;
  script.numbers = {"555-1234"};
  Call call(script);
  std::string typed;
  const std::string echo = "\b \b\b \b555-1234" + std::string(8, '\b') + "\r\n";
  // One byte for each Receive splits every colour sequence and prompt, so the caller must carry
  // its state between calls. The total below also shows that each prompt is answered once, not
  // again at each further byte.
  for (char c : kNumberPrompt + echo + "Press ENTER to continue, or ESC to abort ... ")
    typed += call.Show(std::string(1, c));
  EXPECT_EQ(typed, std::string(20, '\b') + "555-1234\r" + "\r");
  // AVATAR: ^V ^A attr sets a colour, ^V ^B turns blink on.
  EXPECT_EQ(call.Show("\x0c\x16\x01\x0eWrite this number down: \x16\x01\x0f\x16\x02> \x16\x01\x0f"
                      "9998\x16\x01\x0f\x16\x02 <\x16\x01\x0f\r\n"),
            "");
  // The literal above is broken before 9998 because a hex escape takes in every hex digit that
  // follows it, and the code would become part of the colour byte.
  EXPECT_EQ(call.caller.NotedCode(), "9998");
  EXPECT_EQ(call.Show("Enter your verification number: \x16\x01\x0f    \b\b\b\b"), "9998\r");
}

TEST(ScriptedCaller, KeysComeAfterAThoughtAndAtTheTypingPace) {
  CallerScript script;
  script.thinkMs = 1000;
  script.paceMs = 100;
  Call call(script);
  // Three prompts in one block: three Enters, the first a second later.
  EXPECT_EQ(call.Show(kNumberPrompt + std::string(12, '\b') + kAccepted + kCodeShown, 5000), "");
  // The thinking time is spent once for the block: the Enters fall due at 6000, 6100 and 6200, so
  // advancing to 6150 gives two and 6200 the last.
  EXPECT_EQ(call.caller.NextDeadline(), 6000);
  call.caller.Advance(6150);
  EXPECT_EQ(call.Typed(), "\r\r");
  call.caller.Advance(6200);
  EXPECT_EQ(call.Typed(), "\r");
  EXPECT_EQ(call.Show(kCodePrompt, 6500), "");
  // The keys 0, 0, 4, 2 and Enter fall due from 7500 to 7900, 100 apart. A late Advance gives all
  // that are due by then, so 7750 brings the second 0 and the 4 together.
  EXPECT_EQ(call.caller.NextDeadline(), 7500);
  call.caller.Advance(7500);
  EXPECT_EQ(call.Typed(), "0");
  call.caller.Advance(7750);
  EXPECT_EQ(call.Typed(), "04");
  call.caller.Advance(7900);
  EXPECT_EQ(call.Typed(), "2\r");
  EXPECT_EQ(call.caller.NextDeadline(), std::nullopt);
}

}  // namespace
}  // namespace torvik::modemsim
