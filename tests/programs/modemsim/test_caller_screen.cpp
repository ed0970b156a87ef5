// What a caller's terminal shows as text, and the person's telnet session.
#include <gtest/gtest.h>

#include <string>

#include "programs/modemsim/screen_text.h"
#include "programs/modemsim/telnet_caller.h"

namespace torvik::modemsim {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Copies char by char into unsigned bytes, so '\xff' arrives as 255 even where char is signed.
Bytes Of(std::string_view text) { return Bytes(text.begin(), text.end()); }

// An AVATAR command's length depends on its second byte: 0x16 0x01 takes one more byte, 0x16 0x08
// takes two, and 0x16 0x03 none, so the Y after it is text.
TEST(ScreenText, ColourAndCursorSequencesAreDroppedWholeEvenWhenSplit) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string text;
  };
  const Case cases[] = {
      {"ANSI colours and clear", "\x1b[2J\x1b[0;1;37mTORVIK\x1b[33m v1\r\n", "TORVIK v1\r\n"},
      {"ANSI blink", "\x1b[5;37m> \x1b[0;1;37m1234\x1b[5m <", "> 1234 <"},
      {"two-byte escape",
       "a\x1b"
       "7b",
       "ab"},
      {"AVATAR attribute, blink, clear", "\x0c\x16\x01\x0fHi\x16\x02!\x16\x01\x8f", "Hi!"},
      {"AVATAR cursor", "\x16\x08\x05\x0aX\x16\x03Y", "XY"},
      {"plain text kept as it came", "abc  \b\b\r\n\x07", "abc  \b\b\r\n\x07"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (bool split : {false, true}) {
      // A new filter for each run, since it remembers an unfinished sequence between calls.
      ScreenText screen;
      std::string text;
      const Bytes bytes = Of(c.bytes);
      if (split) {
        // With one byte per call, each longer sequence is cut at every possible place.
        for (std::uint8_t b : bytes) screen.Feed(std::span(&b, 1), text);
      } else {
        screen.Feed(bytes, text);
      }
      EXPECT_EQ(text, c.text) << (split ? "byte by byte" : "whole");
    }
  }
}

// CR LF and CR NUL each become one CR, two CRs stay two key presses, and a doubled 255 is one data
// byte. The kBbs setting leaves the board's bytes untranslated.
TEST(TelnetCaller, CharacterModeIsOfferedAndEnterArrivesAsCr) {
  TelnetCaller caller(CallerTerminal::kBbs);
  Bytes out;
  caller.Open(0, out);
  // WILL BINARY, DO BINARY, WILL ECHO, WILL SGA, DO SGA.
  EXPECT_EQ(out, (Bytes{255, 251, 0, 255, 253, 0, 255, 251, 1, 255, 251, 3, 255, 253, 3}));
  struct Case {
    Bytes typed;
    Bytes keys;
  };
  const Case cases[] = {{Of("555\r\n"), Of("555\r")},
                        {Bytes{'1', '\r', 0, '2'}, Of("1\r2")},
                        {Of("\r\r"), Of("\r\r")},
                        {Bytes{27, 255, 255}, Bytes{27, 255}}};
  // One caller serves all cases, so the CR ending the third is still its last byte when the fourth
  // begins. That one starts with 27, neither LF nor NUL, and loses nothing.
  for (const Case& c : cases) {
    Bytes keys, replies;
    caller.Decode(c.typed, 0, keys, replies);
    EXPECT_EQ(keys, c.keys);
    EXPECT_TRUE(replies.empty());
  }
  Bytes keys, replies;
  caller.Decode(Bytes{255, 253, 24}, 0, keys, replies);  // DO TERMINAL-TYPE
  // 252 is WONT: the request is refused, and none of it reaches the keys.
  EXPECT_EQ(replies, (Bytes{255, 252, 24}));
  Bytes screen;
  caller.Encode(Bytes{'\x1b', '[', 'm', 255}, screen);
  // 255 starts a telnet command, so as data it goes out doubled.
  EXPECT_EQ(screen, (Bytes{'\x1b', '[', 'm', 255, 255}));
}

}  // namespace
}  // namespace torvik::modemsim
