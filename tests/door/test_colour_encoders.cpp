// The ANSI and AVATAR encoders: each attribute change as the bytes sent.
#include <gtest/gtest.h>

#include <string>

#include "door/ansi_encoder.h"
#include "door/avatar_encoder.h"

namespace torvik {
namespace {

struct ColourCase {
  std::uint8_t from;
  std::uint8_t to;
  std::string bytes;
};

TEST(AnsiColourSequence, TurnsOneAttributeIntoAnother) {
  const ColourCase cases[] = {
      {0x00, 0x07, "\x1b[37m"},
      {0x07, 0x0E, "\x1b[1;33m"},
      {0x0E, 0x07, "\x1b[0;37m"},
      {0x07, 0x1F, "\x1b[1;37;44m"},
      {0x1F, 0x07, "\x1b[0;37;40m"},
      {0x07, 0x87, "\x1b[5;37m"},
      {0x07, 0x70, "\x1b[30;47m"},
      {0x70, 0x07, "\x1b[37;40m"},
      {0x0F, 0x4E, "\x1b[33;41m"},
      {0x08, 0x00, "\x1b[0m"},
      {0x07, 0x07, ""},
      {0x00, 0x00, ""},
      // Colour digits run red-green-blue: PC blue (1) is ANSI 4, PC brown (6) is ANSI 3.
      {0x00, 0x01, "\x1b[34m"},
      {0x00, 0x06, "\x1b[33m"},
      {0x00, 0x60, "\x1b[43m"},
      // Losing blink resets too; bright that stays is then sent again.
      {0x8F, 0x0F, "\x1b[0;1;37m"},
      {0x77, 0x8F | 0x10, "\x1b[1;5;37;44m"},
      {0x87, 0x8B, "\x1b[1;36m"},
      {0x88, 0x17, "\x1b[0;37;44m"},
  };
  for (const ColourCase& c : cases) {
    EXPECT_EQ(AnsiColourSequence(c.from, c.to).str(), c.bytes) << std::hex << int(c.from) << " -> " << int(c.to);
  }
}

TEST(AnsiColourSequence, EveryChangeIsOneClosedSequenceOfAtMostFourteenBytes) {
  std::size_t longest = 0;
  for (int from = 0; from < 256; ++from) {
    for (int to = 0; to < 256; ++to) {
      std::string bytes = AnsiColourSequence(static_cast<std::uint8_t>(from), static_cast<std::uint8_t>(to)).str();
      if (from == to) {
        ASSERT_TRUE(bytes.empty());
        continue;
      }
      ASSERT_GE(bytes.size(), 4u) << from << " -> " << to;  // ESC [ one digit m
      ASSERT_EQ(bytes.substr(0, 2), "\x1b[");
      ASSERT_EQ(bytes.back(), 'm');
      longest = std::max(longest, bytes.size());
    }
  }
  // A reset rules out bold or blink after it, so no change needs all five elements.
  EXPECT_EQ(longest, 12u);
  EXPECT_LE(longest, kAnsiColourMaxLength);
  EXPECT_EQ(AnsiColourSequence(0x7F, 0x88).str(), "\x1b[5;30;40m");
}

TEST(AvatarColourSequence, TurnsOneAttributeIntoAnother) {
  const ColourCase cases[] = {
      {0x00, 0x07, "\x16\x01\x07"},
      {0x07, 0x87, "\x16\x02"},
      {0x87, 0x07, "\x16\x01\x07"},
      {0x87, 0x8E, std::string("\x16\x01\x0E\x16\x02")},
      {0x07, 0x07, ""},
      {0x87, 0x87, ""},
      {0x0E, 0x8F, std::string("\x16\x01\x0F\x16\x02")},
      // An attribute byte may itself look like a control code.
      {0x00, 0x16, "\x16\x01\x16"},
  };
  for (const ColourCase& c : cases) {
    EXPECT_EQ(AvatarColourSequence(c.from, c.to).str(), c.bytes) << std::hex << int(c.from) << " -> " << int(c.to);
  }
}

TEST(AnsiClearScreen, IsEraseDisplay) { EXPECT_EQ(AnsiClearScreen().str(), "\x1b[2J"); }

}  // namespace
}  // namespace torvik
