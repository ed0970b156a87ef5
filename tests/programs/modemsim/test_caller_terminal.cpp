// The person's terminal: its TERMINAL-TYPE asked and answered (a VT answer,
// a BBS answer, a refusal, no answer), and the board's bytes as a VT terminal
// gets them.
#include "programs/modemsim/caller_terminal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "programs/modemsim/telnet_caller.h"

namespace torvik::modemsim {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Of(std::string_view text) { return Bytes(text.begin(), text.end()); }
Bytes Join(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(CallerTerminal, TerminalTypesOfTheVtFamilyAndTheRest) {
  for (const char* vt : {"xterm", "XTERM-256COLOR", "xterm-kitty", "vt100", "VT102", "vt220", "vt220-8", "linux",
                         "screen", "screen.xterm-256color", "tmux-256color", "rxvt-unicode-256color", "putty"}) {
    EXPECT_TRUE(IsVtTerminalType(vt)) << vt;
  }
  for (const char* bbs : {"syncterm", "SyncTERM", "qodem", "ansi", "ANSI-BBS", "pcansi", "avatar", "vt52", "vt1",
                          "xtermish", "dumb", "", "unknown"}) {
    EXPECT_FALSE(IsVtTerminalType(bbs)) << bbs;
  }
}

TEST(CallerTerminal, AVtTerminalGetsGlyphsInUtf8AndAHomeAfterEachClear) {
  struct Case {
    const char* name;
    std::vector<std::string> blocks;  // given in turn
    Bytes sent;
  };
  const Case cases[] = {
      {"clear, box top",
       {"\x1b[2J\xc9\xcd\xbb"},
       Join(Of("\x1b[2J\x1b[H"), {0xE2, 0x95, 0x94, 0xE2, 0x95, 0x90, 0xE2, 0x95, 0x97})},
      {"clear split between blocks", {"\x1b[", "2", "J!"}, Of("\x1b[2J\x1b[H!")},
      {"clear after a lone ESC", {"\x1b\x1b[2J"}, Of("\x1b\x1b[2J\x1b[H")},
      // A NUL after a clear (padding, as some boards send) and a clear again.
      {"two clears, a NUL between",
       {std::string("\x1b[2J\0\x1b[2J", 9)},
       Of(std::string("\x1b[2J\x1b[H\0\x1b[2J\x1b[H", 15))},
      {"other sequences as they are", {"\x1b[0;1;33m\x1b[2K\x1b[J"}, Of("\x1b[0;1;33m\x1b[2K\x1b[J")},
      {"acted-on controls as they are", {std::string("\0\a\b\t\n\f\r", 7)}, Bytes{0, 7, 8, 9, 10, 12, 13}},
      // SO would shift an xterm into its other character set.
      {"other controls as glyphs", {"\x0e\x01"}, Bytes{0xE2, 0x99, 0xAB, 0xE2, 0x98, 0xBA}},
      {"DEL, sharp s, the last byte", {"\x7f\xe1\xff"}, Bytes{0xE2, 0x8C, 0x82, 0xC3, 0x9F, 0xC2, 0xA0}},
  };
  for (const Case& c : cases) {
    VtTranslation translation;
    Bytes out;
    for (const std::string& block : c.blocks) translation.ToTerminal(Of(block), out);
    EXPECT_EQ(out, c.sent) << c.name;
  }
  Bytes keys = Of("12\x7f\x08\r");
  VtTranslation::FromTerminal(keys);
  EXPECT_EQ(keys, Of("12\b\b\r"));
}

// What modemsim sends at the connection with the type asked: WILL BINARY,
// DO BINARY, WILL ECHO, WILL SGA, DO SGA, DO TERMINAL-TYPE.
const Bytes kOpenAsking{255, 251, 0, 255, 253, 0, 255, 251, 1, 255, 251, 3, 255, 253, 3, 255, 253, 24};
const Bytes kWillTerminalType{255, 251, 24};
const Bytes kSendTerminalType{255, 250, 24, 1, 255, 240};  // SB TERMINAL-TYPE SEND SE
const Bytes kBoardScreen = Of("\x1b[2J\xc9\xcd\r\n");
const Bytes kScreenForVt = Join(Of("\x1b[2J\x1b[H"), {0xE2, 0x95, 0x94, 0xE2, 0x95, 0x90, '\r', '\n'});

Bytes TypeIs(std::string_view name) {  // SB TERMINAL-TYPE IS name SE
  return Join(Join(Bytes{255, 250, 24, 0}, Of(name)), Bytes{255, 240});
}

TEST(TelnetCaller, TheTerminalsTypeDecidesHowTheBoardsBytesGoOut) {
  struct Case {
    const char* name;
    std::vector<Bytes> answers;  // the terminal's, at 10 ms, 20 ms, ...
    Millis advanceTo;
    Bytes replies;  // to the answers, before the screen
    Bytes sent;
    bool vt;
  };
  const Case cases[] = {
      {"xterm in telnet", {kWillTerminalType, TypeIs("XTERM-256COLOR")}, 100, kSendTerminalType, kScreenForVt, true},
      // The name with the WILL: nothing left to ask.
      {"the Linux console, in one block", {Join(kWillTerminalType, TypeIs("linux"))}, 100, {}, kScreenForVt, true},
      {"SyncTERM", {kWillTerminalType, TypeIs("syncterm")}, 100, kSendTerminalType, kBoardScreen, false},
      {"ANSI-BBS", {kWillTerminalType, TypeIs("ansi-bbs")}, 100, kSendTerminalType, kBoardScreen, false},
      {"a refusal", {Bytes{255, 252, 24}}, 100, {}, kBoardScreen, false},  // WONT TERMINAL-TYPE
      {"no answer", {}, 1500, {}, kBoardScreen, false},
      {"WILL and no name", {kWillTerminalType}, 1500, kSendTerminalType, kBoardScreen, false},
  };
  for (const Case& c : cases) {
    TelnetCaller caller;
    Bytes out;
    caller.Open(0, out);
    EXPECT_EQ(out, kOpenAsking) << c.name;
    out.clear();
    // The board's first screen comes while the terminal is asked: it is held.
    caller.Encode(kBoardScreen, out);
    EXPECT_EQ(out, Bytes{}) << c.name;
    EXPECT_EQ(caller.NextDeadline(), 1500) << c.name;
    Millis now = 0;
    for (const Bytes& answer : c.answers) {
      Bytes keys;
      caller.Decode(answer, now += 10, keys, out);
      EXPECT_EQ(keys, Bytes{}) << c.name;
    }
    caller.Advance(1499, out);
    if (c.advanceTo > 1499) {
      EXPECT_EQ(out, c.replies) << c.name << ": sent before its time";
    }
    caller.Advance(c.advanceTo, out);
    EXPECT_EQ(out, Join(c.replies, c.sent)) << c.name;
    EXPECT_EQ(caller.TranslatesForVt(), c.vt) << c.name;
    EXPECT_FALSE(caller.NextDeadline().has_value()) << c.name;
    ASSERT_EQ(caller.Notes().size(), 1u) << c.name;

    // After the decision the board's bytes go out at once; a VT's DEL is Backspace.
    out.clear();
    caller.Encode(Of("\x1b[2J"), out);
    EXPECT_EQ(out, c.vt ? Of("\x1b[2J\x1b[H") : Of("\x1b[2J")) << c.name;
    Bytes keys;
    caller.Decode(Of("1\x7f"), 2000, keys, out);
    EXPECT_EQ(keys, c.vt ? Of("1\b") : Of("1\x7f")) << c.name;
  }
}

TEST(TelnetCaller, TheSettingOverridesWhatTheTerminalWouldSay) {
  for (const auto& [setting, sent] :
       {std::pair{CallerTerminal::kVt, kScreenForVt}, std::pair{CallerTerminal::kBbs, kBoardScreen}}) {
    TelnetCaller caller(setting);
    Bytes out;
    caller.Open(0, out);
    // The type is not asked: no DO TERMINAL-TYPE.
    EXPECT_EQ(out, Bytes(kOpenAsking.begin(), kOpenAsking.end() - 3));
    out.clear();
    caller.Encode(kBoardScreen, out);
    EXPECT_EQ(out, sent);
    EXPECT_FALSE(caller.NextDeadline().has_value());
    // A terminal that offers its type anyway is told no, and changes nothing.
    out.clear();
    Bytes keys;
    caller.Decode(Join(kWillTerminalType, TypeIs("syncterm")), 10, keys, out);
    EXPECT_EQ(out, (Bytes{255, 254, 24}));  // DONT TERMINAL-TYPE
    EXPECT_EQ(caller.TranslatesForVt(), setting == CallerTerminal::kVt);
  }
}

TEST(TelnetCaller, AFloodWhileTheTypeIsAskedIsSentAsItIs) {
  TelnetCaller caller;
  Bytes out;
  caller.Open(0, out);
  out.clear();
  const Bytes block(kMaxHeldBytes, 0xC4);
  caller.Encode(block, out);
  EXPECT_TRUE(out.empty());
  caller.Encode(Bytes{0xC4}, out);
  EXPECT_EQ(out.size(), kMaxHeldBytes + 1);
  EXPECT_FALSE(caller.TranslatesForVt());
  EXPECT_FALSE(caller.NextDeadline().has_value());
}

}  // namespace
}  // namespace torvik::modemsim
