// The bytes the terminal console sends: colours, positions, and the glyphs of
// code page 437.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/console/cp437.h"
#include "platform/console/vt_encoder.h"

namespace torvik {
namespace {

TEST(VtEncoder, AllSixteenForegroundsOnBlack) {
  // The attribute counts blue as 1 and red as 4, the terminal the other way round, so attribute 1
  // gives 34 and 4 gives 31. Bit 3 moves the colour from the 30s to the 90s: 9 is 94. The leading
  // 0 clears whatever an earlier attribute set, such as blink.
  const char* expected[16] = {
      "\x1b[0;30;40m", "\x1b[0;34;40m", "\x1b[0;32;40m", "\x1b[0;36;40m",  // black blue green cyan
      "\x1b[0;31;40m", "\x1b[0;35;40m", "\x1b[0;33;40m", "\x1b[0;37;40m",  // red magenta brown grey
      "\x1b[0;90;40m", "\x1b[0;94;40m", "\x1b[0;92;40m", "\x1b[0;96;40m",  // the bright eight
      "\x1b[0;91;40m", "\x1b[0;95;40m", "\x1b[0;93;40m", "\x1b[0;97;40m",
  };
  for (int attribute = 0; attribute < 16; ++attribute) {
    EXPECT_EQ(SgrOfAttribute(static_cast<std::uint8_t>(attribute)), expected[attribute]) << attribute;
  }
}

TEST(VtEncoder, AllEightBackgroundsAndBlink) {
  const char* expected[8] = {
      "\x1b[0;37;40m", "\x1b[0;37;44m", "\x1b[0;37;42m", "\x1b[0;37;46m",
      "\x1b[0;37;41m", "\x1b[0;37;45m", "\x1b[0;37;43m", "\x1b[0;37;47m",
  };
  for (int background = 0; background < 8; ++background) {
    // The background sits in bits 4 to 6 above a grey foreground: background 1 makes 0x17, hence
    // 37;44.
    EXPECT_EQ(SgrOfAttribute(static_cast<std::uint8_t>(background << 4 | 0x07)), expected[background]) << background;
  }
  // Bit 7 is blink, not a bright background: 0x8F splits into blink (5), foreground 15 (97) and
  // background 0 (40).
  EXPECT_EQ(SgrOfAttribute(0x8F), "\x1b[0;5;97;40m");
  EXPECT_EQ(SgrOfAttribute(0xF0), "\x1b[0;5;30;47m");
  EXPECT_EQ(SgrOfAttribute(0x70), "\x1b[0;30;47m");
  EXPECT_EQ(SgrOfAttribute(0x1E), "\x1b[0;93;44m");
}

TEST(VtEncoder, PositionsRegionsAndErasure) {
  // Arguments are column then row, but the sequence wants the row first; a swap would still look
  // valid on screen for small values.
  EXPECT_EQ(CursorTo(1, 25), "\x1b[25;1H");
  EXPECT_EQ(CursorTo(80, 3), "\x1b[3;80H");
  EXPECT_EQ(ScrollRegion(1, 24), "\x1b[1;24r");
  EXPECT_EQ(EraseCharacters(80), "\x1b[80X");
  EXPECT_EQ(CursorForward(12), "\x1b[12C");
  EXPECT_EQ(CursorBack(4), "\x1b[4D");
  EXPECT_EQ(CursorUp(2), "\x1b[2A");
}

TEST(Cp437, BoxDrawingAndControlRangeGlyphsInUtf8) {
  std::string line;
  // Besides box drawing, the list takes bytes a terminal would act on if sent raw, such as 0x1B,
  // and the two blanks: 0xFF becomes a no-break space, 0x00 an ordinary one.
  for (std::uint8_t b : {0xC9, 0xCD, 0xBB, 0xB3, 0xC4, 0xDB, 0xB0, 0x01, 0x1B, 0x7F, 0x80, 0xE1, 0xFF, 0x00, 0x41}) {
    line += Cp437Utf8(b);
  }
  EXPECT_EQ(line, "╔═╗│─█░☺←⌂Çß\u00a0 A");
}

TEST(Cp437, EveryByteHasAPrintableGlyphAndTheHighHalfMapsBack) {
  std::set<char32_t> seen;
  for (int b = 0; b < 256; ++b) {
    char32_t c = Cp437CodePoint(static_cast<std::uint8_t>(b));
    // Rules out the control ranges below 0x20 and from 0x80 to 0x9F, and DEL between them.
    EXPECT_TRUE(c >= 0x20 && c != 0x7F && !(c >= 0x80 && c < 0xA0)) << b;
    std::string_view utf8 = Cp437Utf8(static_cast<std::uint8_t>(b));
    EXPECT_GE(utf8.size(), 1u);
    EXPECT_LE(utf8.size(), 3u);
    // Only the high half must be unique and reversible; in the low half 0x00 already shares its
    // glyph with the space.
    if (b >= 0x80) {
      EXPECT_TRUE(seen.insert(c).second) << "glyph of " << b << " is not unique";
      EXPECT_EQ(Cp437ByteOfGlyph(c), static_cast<std::uint8_t>(b));
    }
  }
  // Glyphs of the control range never come back as control codes.
  EXPECT_EQ(Cp437ByteOfGlyph(U'☺'), std::nullopt);
  EXPECT_EQ(Cp437ByteOfGlyph(U'←'), std::nullopt);
  // The euro sign has no place in code page 437 at all, so here there is no byte to give.
  EXPECT_EQ(Cp437ByteOfGlyph(U'€'), std::nullopt);
}

TEST(Cp437, BytesForAnEightBitTerminalAreNeverControlCodes) {
  for (int b = 0; b < 256; ++b) {
    std::uint8_t sent = Cp437SafeByte(static_cast<std::uint8_t>(b));
    // An eight-bit terminal may also obey 0x80 to 0x9F: 0x9B alone opens a control sequence, just
    // as Esc [ does.
    bool control = sent < 0x20 || sent == 0x7F || (sent >= 0x80 && sent <= 0x9F);
    EXPECT_FALSE(control) << b << " goes out as " << int{sent};
    bool keptAsIs = (b >= 0x20 && b < 0x7F) || b >= 0xA0;
    if (keptAsIs) {
      EXPECT_EQ(sent, b);
    }
  }
  EXPECT_EQ(Cp437SafeByte(0x00), ' ');
  // Each replacement resembles the glyph it stands for: the left arrow of 0x1B turns into '<', the
  // Ç of 0x80 into 'C'.
  EXPECT_EQ(Cp437SafeByte(0x1B), '<');
  EXPECT_EQ(Cp437SafeByte(0x10), '>');
  EXPECT_EQ(Cp437SafeByte(0x7F), '^');
  EXPECT_EQ(Cp437SafeByte(0x80), 'C');
  EXPECT_EQ(Cp437SafeByte(0x9B), 'c');
}

}  // namespace
}  // namespace torvik
