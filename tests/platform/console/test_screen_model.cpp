// The in-memory PC console: where bytes land, how the cursor moves, how the
// window scrolls and clears, and what an observer is told.
#include "platform/console/screen_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace torvik {
namespace {

// Pads an expected row: RowText gives the full eighty columns, trailing blanks included, so text
// of n characters needs Blank(80 - n).
std::string Blank(int count) { return std::string(static_cast<std::size_t>(count), ' '); }

TEST(ScreenModel, StartsBlankGreyWithTheCursorHomeAndTheFullWindow) {
  ScreenModel screen;
  EXPECT_EQ(screen.CursorColumn(), 1);
  EXPECT_EQ(screen.CursorRow(), 1);
  EXPECT_EQ(screen.Attribute(), 0x07);
  EXPECT_EQ(screen.Window(), (TextWindow{1, 1, 80, 25}));
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      // ASSERT stops at the first wrong cell, where EXPECT could report one failure for every cell
      // of the screen.
      ASSERT_EQ(screen.At(column, row), (Cell{' ', 0x07})) << column << "," << row;
    }
  }
  EXPECT_EQ(screen.Bells(), 0);
  EXPECT_FALSE(screen.KeyWaiting());
}

// Start and end positions are screen coordinates counted from 1, not offsets into the window: the
// left edge of the box is column 11.
struct CursorCase {
  const char* name;
  TextWindow window;
  int startColumn;
  int startRow;
  std::string bytes;
  int column;
  int row;
};
// Names the case in test listings (the default would dump its bytes).
void PrintTo(const CursorCase& c, std::ostream* os) { *os << c.name; }

class ScreenModelCursor : public testing::TestWithParam<CursorCase> {};

TEST_P(ScreenModelCursor, EndsWhereThePcWould) {
  const CursorCase& c = GetParam();
  ScreenModel screen;
  // The window has to come first, because setting it homes the cursor and would undo the move. The
  // move is then clamped to that window, which the cases with no bytes rely on.
  screen.SetWindow(c.window);
  screen.MoveCursor(c.startColumn, c.startRow);
  screen.PutText(c.bytes);
  EXPECT_EQ(screen.CursorColumn(), c.column);
  EXPECT_EQ(screen.CursorRow(), c.row);
}

const TextWindow kFull{1, 1, 80, 25};
// Left, top, right, bottom, all inclusive: columns 11 to 20 of rows 6 to 8.
const TextWindow kBox{11, 6, 20, 8};

// Each edge is tried on the full screen and in the box, since the cursor must obey the window and
// not the screen. An x at 20,6 fills the last column of the box and moves on to 11,7; a move to
// 1,30 is pulled to the nearest cell inside, 11,8.
INSTANTIATE_TEST_SUITE_P(Moves, ScreenModelCursor,
                         testing::Values(CursorCase{"glyph_advances", kFull, 1, 1, "abc", 4, 1},
                                         CursorCase{"cr_to_first_column", kFull, 40, 3, "\r", 1, 3},
                                         CursorCase{"lf_keeps_column", kFull, 40, 3, "\n", 40, 4},
                                         CursorCase{"cr_lf", kFull, 40, 3, "\r\n", 1, 4},
                                         CursorCase{"bs_one_left", kFull, 40, 3, "\b", 39, 3},
                                         CursorCase{"bs_stops_at_left_edge", kFull, 1, 3, "\b\b", 1, 3},
                                         CursorCase{"bell_does_not_move", kFull, 7, 7, "\a", 7, 7},
                                         CursorCase{"wrap_past_column_80", kFull, 80, 3, "x", 1, 4},
                                         CursorCase{"wrap_at_bottom_stays_on_row_25", kFull, 80, 25, "x", 1, 25},
                                         CursorCase{"lf_at_bottom_stays_on_row_25", kFull, 5, 25, "\n", 5, 25},
                                         CursorCase{"box_cr_to_its_left", kBox, 15, 7, "\r", 11, 7},
                                         CursorCase{"box_bs_stops_at_its_left", kBox, 11, 7, "\b", 11, 7},
                                         CursorCase{"box_wraps_at_its_right", kBox, 20, 6, "x", 11, 7},
                                         CursorCase{"box_lf_at_its_bottom", kBox, 13, 8, "\n", 13, 8},
                                         CursorCase{"move_clamped_into_box", kBox, 1, 30, "", 11, 8},
                                         CursorCase{"move_clamped_right_top", kBox, 99, 1, "", 20, 6}),
                         [](const testing::TestParamInfo<CursorCase>& info) { return std::string(info.param.name); });

TEST(ScreenModel, GlyphsLandInTheCurrentAttributeAndControlBytesOtherThanFourShow) {
  ScreenModel screen;
  screen.SetAttribute(0x1E);
  // ESC, NUL, 0x1A and TAB are characters on the PC screen, not controls.
  screen.PutText(std::string("\x1b[2J\0\x1a\t\xdb", 8));
  // The length of 8 is given because the fifth byte is a NUL, where a string built from the bare
  // literal would end.
  const std::string expected("\x1b[2J\0\x1a\t\xdb", 8);
  for (int i = 0; i < 8; ++i) {
    // The cast to an unsigned byte keeps 0xDB from turning negative where char is signed.
    EXPECT_EQ(screen.At(i + 1, 1), (Cell{static_cast<std::uint8_t>(expected[static_cast<std::size_t>(i)]), 0x1E}))
        << "column " << i + 1;
  }
  // The next cell keeps grey: setting an attribute colours what is written afterwards and repaints
  // nothing.
  EXPECT_EQ(screen.At(9, 1), (Cell{' ', 0x07}));
  EXPECT_EQ(screen.CursorColumn(), 9);
}

// Outside text is drawn: the four bytes that Put acts on become glyphs too.
TEST(ScreenModel, PutGlyphDrawsEvenTheBytesPutActsOn) {
  ScreenModel screen;
  screen.PutText("ab");
  // Five bytes take five cells after "ab", so the cursor ends at column 8. Had any of the first
  // four been acted on, the column, the row or the bell count would differ.
  screen.PutGlyphs(
      "\r\b\n\a"
      "c");
  EXPECT_EQ(screen.RowText(1).substr(0, 7),
            "ab\r\b\n\a"
            "c");
  EXPECT_EQ(screen.CursorColumn(), 8);
  EXPECT_EQ(screen.CursorRow(), 1);
  EXPECT_EQ(screen.Bells(), 0);
}

// The b lands in column 2, right after the a, so a bell takes up no cell.
TEST(ScreenModel, BellCountsAndChangesNoCell) {
  ScreenModel screen;
  screen.PutText("a\a\ab");
  EXPECT_EQ(screen.Bells(), 2);
  EXPECT_EQ(screen.RowText(1), "ab" + Blank(78));
}

TEST(ScreenModel, BackspaceMovesButDoesNotErase) {
  ScreenModel screen;
  // After abc the cursor is at column 4; two backspaces bring it to 2, where X replaces the b and
  // the c stays.
  screen.PutText("abc\b\bX");
  EXPECT_EQ(screen.RowText(1), "aXc" + Blank(77));
}

TEST(ScreenModel, WritingPastTheBottomRightScrollsTheFullScreenInTheCurrentAttribute) {
  ScreenModel screen;
  screen.PutText("top");
  screen.MoveCursor(1, 2);
  screen.PutText("second");
  screen.MoveCursor(80, 25);
  screen.SetAttribute(0x4F);
  // The wrap is not put off until the next character. Z is drawn at 80,25 and the screen scrolls
  // at once, so it is found in row 24 and "top" is gone. The fresh row 25 takes the attribute in
  // force at the scroll, 0x4F, not the grey of the old cells.
  screen.Put('Z');
  EXPECT_EQ(screen.RowText(1), "second" + Blank(74));
  EXPECT_EQ(screen.RowText(24), Blank(79) + "Z");
  EXPECT_EQ(screen.At(80, 24), (Cell{'Z', 0x4F}));
  EXPECT_EQ(screen.RowText(25), Blank(80));
  EXPECT_EQ(screen.At(1, 25).attribute, 0x4F);
  EXPECT_EQ(screen.At(80, 25).attribute, 0x4F);
}

TEST(ScreenModel, ScrollingStaysInsideTheWindow) {
  ScreenModel screen;
  // Rows 1-24 filled with A, B, C ...: 24 full rows end at 1,25 without a scroll.
  for (int row = 1; row < kScreenRows; ++row) screen.PutText(std::string(80, static_cast<char>('A' + row - 1)));
  // Checks the setup: had the fill scrolled, row 1 would hold B and the letters expected below
  // would all be one row off.
  ASSERT_EQ(screen.RowText(1), std::string(80, 'A'));
  screen.SetWindow({11, 6, 20, 8});
  screen.SetAttribute(0x70);
  // Setting the window left the cursor at 11,6, where a line feed would just move down. It scrolls
  // only from the bottom row of the box.
  screen.MoveCursor(11, 8);
  screen.PutText("\n");
  // Row 6 of the box now holds what row 7 held, row 8 is blank in 0x70; the
  // columns outside the box and the rows above and below are untouched.
  EXPECT_EQ(screen.RowText(6), std::string(10, 'F') + std::string(10, 'G') + std::string(60, 'F'));
  EXPECT_EQ(screen.RowText(7), std::string(10, 'G') + std::string(10, 'H') + std::string(60, 'G'));
  EXPECT_EQ(screen.RowText(8), std::string(10, 'H') + Blank(10) + std::string(60, 'H'));
  EXPECT_EQ(screen.RowText(5), std::string(80, 'E'));
  EXPECT_EQ(screen.RowText(9), std::string(80, 'I'));
  EXPECT_EQ(screen.At(11, 8), (Cell{' ', 0x70}));
  // Column 21 is the first one right of the box, so it keeps both its letter and its old
  // attribute.
  EXPECT_EQ(screen.At(21, 8), (Cell{'H', 0x07}));
}

TEST(ScreenModel, ClearFillsOnlyTheWindowInTheCurrentAttributeAndHomesTheCursor) {
  ScreenModel screen;
  screen.PutText(std::string(80 * 3, '#'));
  screen.SetWindow({3, 2, 5, 3});
  screen.SetAttribute(0x1F);
  // Puts the cursor in the far corner of the window, so that its return to 3,2 can be told apart
  // from never having moved.
  screen.MoveCursor(5, 3);
  screen.ClearWindow();
  EXPECT_EQ(screen.RowText(1), std::string(80, '#'));
  // Columns 3 to 5 are blanked: two marks, three spaces and 75 marks make up the 80.
  EXPECT_EQ(screen.RowText(2), "##   " + std::string(75, '#'));
  EXPECT_EQ(screen.RowText(3), "##   " + std::string(75, '#'));
  EXPECT_EQ(screen.At(4, 2), (Cell{' ', 0x1F}));
  EXPECT_EQ(screen.At(6, 2), (Cell{'#', 0x07}));
  EXPECT_EQ(screen.CursorColumn(), 3);
  EXPECT_EQ(screen.CursorRow(), 2);
}

TEST(ScreenModel, SetWindowHomesTheCursorAndIgnoresAWindowOffTheScreen) {
  ScreenModel screen;
  screen.MoveCursor(40, 10);
  screen.SetWindow({1, 25, 80, 25});
  EXPECT_EQ(screen.CursorColumn(), 1);
  EXPECT_EQ(screen.CursorRow(), 25);
  // One broken rule per window, in order: left below 1, right past 80, top below 1, bottom past
  // 25, left beyond right, top beyond bottom. A refused window leaves the one before it in force.
  for (TextWindow bad : {TextWindow{0, 1, 80, 25}, TextWindow{1, 1, 81, 25}, TextWindow{1, 0, 80, 25},
                         TextWindow{1, 1, 80, 26}, TextWindow{10, 1, 9, 25}, TextWindow{1, 10, 80, 9}}) {
    screen.SetWindow(bad);
    EXPECT_EQ(screen.Window(), (TextWindow{1, 25, 80, 25}));
  }
}

TEST(ScreenModel, StatusLineOfSeventyNineCharactersInARowWindowDoesNotScroll) {
  ScreenModel screen;
  screen.PutText("dialogue");
  screen.SetWindow({1, 25, 80, 25});
  screen.SetAttribute(0x70);
  // 79 characters leave the cursor on column 80. One more would wrap, and in a window of a single
  // row that scrolls the line just drawn away.
  screen.PutText(std::string(79, 'S'));
  EXPECT_EQ(screen.RowText(25), std::string(79, 'S') + " ");
  EXPECT_EQ(screen.CursorColumn(), 80);
  EXPECT_EQ(screen.RowText(1), "dialogue" + Blank(72));
}

TEST(ScreenModel, KeysComeOutInTheOrderTheyWerePushed) {
  ScreenModel screen;
  // The explicit length keeps the zero in the middle, the first byte of an extended key.
  screen.PushKeys(std::string("a\0K", 3));
  screen.PushKey(13);
  EXPECT_EQ(screen.KeysQueued(), 4u);
  std::vector<int> read;
  while (screen.KeyWaiting()) read.push_back(screen.ReadKeyByte());
  EXPECT_EQ(read, (std::vector<int>{'a', 0, 0x4B, 13}));
  // An empty queue reads as 0, the same value as a real zero byte. That is why the loop above asks
  // KeyWaiting and does not stop at a zero.
  EXPECT_EQ(screen.ReadKeyByte(), 0);
}

// Writes each callback as a short token into one string, so a single comparison covers the order
// of events as well as their contents. A scroll records its rows and a clear its columns;
// attributes appear in decimal, 0x0E as 14.
class RecordingObserver : public ScreenModel::Observer {
 public:
  void Glyph(int column, int row, const Cell& cell) override {
    log += "G" + std::to_string(column) + "," + std::to_string(row) + ":" + static_cast<char>(cell.character) + " ";
  }
  void Scrolled(const TextWindow& w, std::uint8_t attribute) override {
    log += "S" + std::to_string(w.top) + "-" + std::to_string(w.bottom) + "@" + std::to_string(attribute) + " ";
  }
  void Cleared(const TextWindow& w, std::uint8_t attribute) override {
    log += "C" + std::to_string(w.left) + "-" + std::to_string(w.right) + "@" + std::to_string(attribute) + " ";
  }
  void Bell() override { log += "B "; }
  std::string log;
};

TEST(ScreenModel, ObserverIsToldEveryChangeInOrder) {
  ScreenModel screen;
  RecordingObserver observer;
  screen.SetObserver(&observer);
  screen.SetWindow({1, 1, 80, 2});
  screen.SetAttribute(0x0E);
  screen.ClearWindow();
  // In a window of two rows the first line feed just moves the cursor and reports nothing, as does
  // the CR. The bell comes before the b, and the last line feed, on row 2, is the one that
  // scrolls.
  screen.PutText("a\r\n\ab\n");
  EXPECT_EQ(observer.log, "C1-80@14 G1,1:a B G1,2:b S1-2@14 ");
}

}  // namespace
}  // namespace torvik
