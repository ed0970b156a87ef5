// What the terminal sees of the PC console: golden VT bytes for the stream a
// viewer writes, for the screen the verifier keeps, and for plain output.
#include "platform/console/vt_screen.h"

#include <gtest/gtest.h>

#include <string>

namespace torvik {
namespace {

using namespace std::string_literals;

const std::string kGrey = "\x1b[0;37;40m";
const std::string kTakeScreen = "\x1b[0m\x1b[H\x1b[2J";

std::string Spaces(int count) { return std::string(static_cast<std::size_t>(count), ' '); }
std::string Cup(int row, int column) { return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H"; }

std::string Take(VtScreen& screen) {
  std::string out = screen.Output();
  screen.Output().clear();
  return out;
}

TEST(VtScreenStream, TextAndLineEndsGoOutRelativeToTheTerminalCursor) {
  VtScreen screen(VtStyle::Utf8Terminal);
  screen.PutText("AB\r\nC");
  EXPECT_EQ(Take(screen), kGrey + "AB\r\nC");
  screen.Finish();
  EXPECT_EQ(Take(screen), "\x1b[0m\r\n");
}

TEST(VtScreenStream, BytesOfAFileShowAsGlyphsNeverAsSequences) {
  VtScreen utf8(VtStyle::Utf8Terminal);
  utf8.PutText(
      "\x1b[2J\x9b"
      "31m\x0c\x00\x7f\xc9\xcd\xbb"s);
  EXPECT_EQ(Take(utf8), kGrey + "←[2J¢31m♀ ⌂╔═╗");

  VtScreen bytes(VtStyle::ByteTerminal);
  bytes.PutText(
      "\x1b[2J\x9b"
      "31m\x0c\x00\x7f\xc9\xcd\xbb"s);
  EXPECT_EQ(Take(bytes), kGrey +
                             "<[2Jc31m*"
                             " ^\xc9\xcd\xbb");
}

TEST(VtScreenStream, GlyphsOfTheBytesPutActsOn) {
  VtScreen utf8(VtStyle::Utf8Terminal);
  utf8.PutText("Mallory");
  utf8.PutGlyphs("\rSysop\b\n\a");
  EXPECT_EQ(Take(utf8), kGrey + "Mallory♪Sysop◘◙•");
  EXPECT_EQ(utf8.Model().Bells(), 0);

  VtScreen plain(VtStyle::Plain);
  plain.PutGlyphs("a\rb\b\x1b\xe1");
  EXPECT_EQ(Take(plain), "a?b??\xe1");
}

TEST(VtScreenStream, WrapAtColumnEightyIsAnExplicitLineEnd) {
  VtScreen screen(VtStyle::Utf8Terminal);
  screen.PutText(std::string(81, 'x'));
  EXPECT_EQ(Take(screen), kGrey + std::string(80, 'x') + "\r\nx");
  // A file that ends exactly at column 80 leaves the cursor on the next line.
  VtScreen full(VtStyle::Utf8Terminal);
  full.PutText(std::string(80, 'y'));
  full.Finish();
  EXPECT_EQ(Take(full), kGrey + std::string(80, 'y') + "\r\n\x1b[0m");
}

TEST(VtScreenStream, BareLineFeedKeepsTheColumnAndBackspaceMovesBack) {
  VtScreen screen(VtStyle::Utf8Terminal);
  screen.PutText("ab\ncd\b\b\bX\a");
  EXPECT_EQ(Take(screen), kGrey +
                              "ab\x1b"
                              "Dcd\b\b\bX\a");
  screen.PutText("\b\b\b\b\b\b\bY");  // back to column 1, then one more does nothing
  EXPECT_EQ(Take(screen), "\b\rY");
}

TEST(VtScreenStream, ColoursChangeOnlyWhereTheAttributeDoes) {
  VtScreen screen(VtStyle::Utf8Terminal);
  screen.SetAttribute(0x1E);
  screen.PutText("A");
  screen.SetAttribute(0x1E);
  screen.PutText("B");
  screen.SetAttribute(0x8C);
  screen.PutText("C");
  // The line feed goes out in the current colours, as the PC fills a new row.
  screen.SetAttribute(0x07);
  screen.PutText("\r\n");
  EXPECT_EQ(Take(screen), "\x1b[0;93;44mAB\x1b[0;5;91;40mC\r" + kGrey + "\n");
  screen.Finish();
  EXPECT_EQ(Take(screen), "\x1b[0m");
}

TEST(VtScreenStream, ScrollingAtTheModelsBottomIsALineFeedOfTheTerminal) {
  VtScreen screen(VtStyle::Utf8Terminal);
  for (int i = 0; i < 30; ++i) screen.PutText("L\r\n");
  std::string expected = kGrey;
  for (int i = 0; i < 30; ++i) expected += "L\r\n";
  EXPECT_EQ(Take(screen), expected);
  EXPECT_EQ(screen.Model().RowText(24), "L" + Spaces(79));
  EXPECT_FALSE(screen.OwnsScreen());
}

TEST(VtScreenStream, NothingWrittenLeavesNothing) {
  VtScreen screen(VtStyle::Utf8Terminal);
  screen.Finish();
  EXPECT_EQ(Take(screen), "");
}

TEST(VtScreenScreen, AFullClearTakesTheTerminalAndErasesEightyColumnsARow) {
  VtScreen screen(VtStyle::Utf8Terminal);
  screen.SetAttribute(0x1F);
  screen.ClearWindow();
  std::string expected = kTakeScreen + "\x1b[0;97;44m\x1b[80X";
  for (int row = 2; row <= 25; ++row) expected += Cup(row, 1) + "\x1b[80X";
  EXPECT_EQ(Take(screen), expected);
  screen.PlaceCursor();
  EXPECT_EQ(Take(screen), Cup(1, 1));
  EXPECT_TRUE(screen.OwnsScreen());
}

TEST(VtScreenScreen, TheFirstCursorMovePaintsWhatTheStreamShowed) {
  VtScreen screen(VtStyle::Utf8Terminal);
  screen.PutText("hi");
  Take(screen);
  screen.MoveCursor(5, 5);
  std::string expected = kTakeScreen + kGrey + "hi" + Spaces(78);
  for (int row = 2; row <= 25; ++row) expected += Cup(row, 1) + Spaces(80);
  EXPECT_EQ(Take(screen), expected);
  screen.PutText("Z");
  EXPECT_EQ(Take(screen), Cup(5, 5) + "Z");
}

TEST(VtScreenScreen, StatusLineAndDialogueWindowAsTheVerifierDrawsThem) {
  VtScreen screen(VtStyle::Utf8Terminal);
  screen.ClearWindow();
  Take(screen);
  // The status-line hook: save the cursor, draw row 25, back to rows 1-24.
  int column = screen.CursorColumn();
  int row = screen.CursorRow();
  screen.SetWindow({1, 25, 80, 25});
  screen.SetAttribute(0x70);
  screen.PutText(" Jo" + Spaces(76));
  screen.SetAttribute(0x07);
  screen.SetWindow({1, 1, 80, 24});
  screen.MoveCursor(column, row);
  // The clear left the terminal's cursor on row 25 already.
  EXPECT_EQ(Take(screen), "\x1b[0;30;47m Jo" + Spaces(76));
  screen.PlaceCursor();
  EXPECT_EQ(Take(screen), Cup(1, 1));

  // Dialogue past row 24 scrolls rows 1-24 only, through a scroll region.
  screen.MoveCursor(1, 24);
  screen.PutText("last\r\n");
  EXPECT_EQ(Take(screen), Cup(24, 1) + kGrey + "last" + "\x1b[1;24r" + Cup(24, 1) +
                              "\x1b"
                              "D\x1b[80X");
  screen.PutText("next\r\n");
  EXPECT_EQ(Take(screen), "next" + Cup(24, 1) +
                              "\x1b"
                              "D\x1b[80X");
  EXPECT_EQ(screen.Model().RowText(25), " Jo" + Spaces(77));
  EXPECT_EQ(screen.Model().RowText(22), "last" + Spaces(76));

  // At the end: region and colours reset, cursor below the status line, shown.
  screen.Finish();
  EXPECT_EQ(Take(screen), "\x1b[r\x1b[0m" + Cup(25, 1) + "\r\n\x1b[?25h");
}

TEST(VtScreenScreen, ColumnEightyNeverLeavesTheTerminalToWrap) {
  VtScreen screen(VtStyle::Utf8Terminal);
  screen.ClearWindow();
  Take(screen);
  screen.MoveCursor(79, 3);
  screen.PutText("abc");
  // After column 80 the cursor is placed anew, never left to the deferred wrap.
  EXPECT_EQ(Take(screen), Cup(3, 79) + "ab" + Cup(4, 1) + "c");
}

TEST(VtScreenScreen, AWindowNarrowerThanTheScreenScrollsByRepaintingItsRows) {
  VtScreen screen(VtStyle::Utf8Terminal);
  screen.ClearWindow();
  screen.SetWindow({11, 2, 14, 3});
  screen.PutText("abcdefg");
  Take(screen);
  screen.PutText("hi");
  EXPECT_EQ(Take(screen), "h" + Cup(2, 11) + "efgh" + Cup(3, 11) + "    " + Cup(3, 11) + "i");
}

TEST(VtScreenScreen, ARowOfGlyphsGoesOutInItsColourAndWrapsAtTheWindowsEdge) {
  VtScreen screen(VtStyle::Utf8Terminal);
  screen.ClearWindow();
  screen.SetWindow({11, 2, 14, 3});
  screen.MoveCursor(12, 2);
  Take(screen);
  screen.SetAttribute(0x1e);
  screen.PutText(
      "a\xc9\x07"
      "bcd\bX");
  // The bell rings between two cells; the edge's cell wraps; the BS moves back.
  EXPECT_EQ(Take(screen), Cup(2, 12) + "\x1b[0;93;44ma\xe2\x95\x94\ab" + Cup(3, 11) + "cd" + Cup(3, 12) + "X");
}

TEST(VtScreenScreen, AClearOfAWindowErasesOnlyItsCells) {
  VtScreen screen(VtStyle::Utf8Terminal);
  screen.ClearWindow();
  screen.SetWindow({3, 4, 12, 5});
  Take(screen);
  screen.SetAttribute(0x4E);
  screen.ClearWindow();
  EXPECT_EQ(Take(screen), Cup(4, 3) + "\x1b[0;93;41m\x1b[10X" + Cup(5, 3) + "\x1b[10X");
}

TEST(VtScreenScreen, AOneRowWindowScrollsByRepaintNotByARegion) {
  VtScreen screen(VtStyle::Utf8Terminal);
  screen.ClearWindow();
  screen.SetWindow({1, 25, 80, 25});
  Take(screen);
  screen.PutText(std::string(80, 's'));
  std::string out = Take(screen);
  EXPECT_EQ(out.find("\x1b[25;25r"), std::string::npos);
  EXPECT_EQ(out, std::string(80, 's') + Cup(25, 1) + Spaces(80));
}

// The verifier's status line and window on a terminal of another size:
// row 25 on the terminal's last row, rows 1-24 above it.
TEST(VtScreenFitted, OnATallerTerminalTheWindowSitsDirectlyAboveTheLastRow) {
  VtScreen screen(VtStyle::Utf8Terminal);
  screen.SetTerminalSize(132, 50);
  screen.ClearWindow();
  std::string expected = kTakeScreen + Cup(26, 1) + kGrey + "\x1b[80X";
  for (int row = 2; row <= 24; ++row) expected += Cup(25 + row, 1) + "\x1b[80X";
  expected += Cup(50, 1) + "\x1b[80X";
  EXPECT_EQ(Take(screen), expected);

  screen.SetWindow({1, 25, 80, 25});
  screen.SetAttribute(0x70);
  screen.PutText(" Jo" + Spaces(76));
  screen.SetAttribute(0x07);
  screen.SetWindow({1, 1, 80, 24});
  screen.PlaceCursor();
  EXPECT_EQ(Take(screen), "\x1b[0;30;47m Jo" + Spaces(76) + Cup(26, 1));

  screen.MoveCursor(1, 24);
  screen.PutText("last\r\n");
  EXPECT_EQ(Take(screen), Cup(49, 1) + kGrey + "last" + "\x1b[26;49r" + Cup(49, 1) +
                              "\x1b"
                              "D\x1b[80X");
  screen.Finish();
  EXPECT_EQ(Take(screen), "\x1b[r\x1b[0m" + Cup(50, 1) + "\r\n\x1b[?25h");
}

TEST(VtScreenFitted, OnAShorterTerminalTheViewFollowsTheCursor) {
  VtScreen screen(VtStyle::Utf8Terminal);
  screen.SetTerminalSize(80, 24);
  screen.ClearWindow();
  // Rows 1-23 in sight, row 24 not yet, row 25 on the last row.
  std::string expected = kTakeScreen + kGrey + "\x1b[80X";
  for (int row = 2; row <= 23; ++row) expected += Cup(row, 1) + "\x1b[80X";
  expected += Cup(24, 1) + "\x1b[80X";
  EXPECT_EQ(Take(screen), expected);
  screen.SetWindow({1, 1, 80, 24});
  screen.MoveCursor(1, 23);
  screen.PutText("x\r\n");
  Take(screen);

  // Into row 24: the view scrolls up a row as the terminal would, and the row
  // that comes into sight is painted.
  screen.PutText("y");
  EXPECT_EQ(Take(screen), "\x1b[1;23r" + Cup(23, 1) + "\x1b" + "D" + "y" + Spaces(79) + Cup(23, 1) + "y");
  // Scrolling the window now scrolls the rows in sight.
  screen.PutText("\r\nz");
  EXPECT_EQ(Take(screen), Cup(23, 1) + "\x1b" + "D\x1b[80X" + "z");

  // Back to row 1, which is out of sight: the view comes back to the top,
  // repainted, and row 24 ("z") goes out of sight.
  screen.MoveCursor(1, 1);
  screen.PutText("T");
  expected = Cup(1, 1) + "T" + Spaces(79);
  for (int row = 2; row <= 23; ++row) expected += Cup(row, 1) + (row == 22 ? "x" : row == 23 ? "y" : " ") + Spaces(79);
  EXPECT_EQ(Take(screen), expected + Cup(1, 1) + "T");
  // A clear of the whole window brings the view to the top as well, with nothing more painted.
  screen.MoveCursor(1, 24);
  screen.PutText("w");
  Take(screen);
  screen.ClearWindow();
  expected = "";
  for (int row = 1; row <= 23; ++row) expected += Cup(row, 1) + "\x1b[80X";
  EXPECT_EQ(Take(screen), expected);
  screen.PlaceCursor();
  EXPECT_EQ(Take(screen), Cup(1, 1));

  // A resized terminal has let go of the scroll region it was given (xterm
  // resets it): the region is dropped before the repaint and set again at
  // the next scroll, though the rows are the same.
  screen.SetTerminalSize(100, 24);
  EXPECT_EQ(Take(screen).substr(0, 3 + kTakeScreen.size()), "\x1b[r" + kTakeScreen);
  screen.MoveCursor(1, 23);
  screen.PutText("a\r\nb");
  EXPECT_EQ(Take(screen), Cup(23, 1) + "a\x1b[1;23r" + Cup(23, 1) + "\x1b" + "D" + "b" + Spaces(79) + Cup(23, 1) + "b");
}

TEST(VtScreenFitted, ColumnsPastANarrowTerminalsEdgeAreNotDrawn) {
  VtScreen screen(VtStyle::Utf8Terminal);
  screen.SetTerminalSize(40, 25);
  screen.ClearWindow();
  std::string expected = kTakeScreen + kGrey + "\x1b[40X";
  for (int row = 2; row <= 25; ++row) expected += Cup(row, 1) + "\x1b[40X";
  EXPECT_EQ(Take(screen), expected);
  screen.MoveCursor(38, 2);
  screen.PutText("abcde\r\nf");
  EXPECT_EQ(Take(screen), Cup(2, 38) + "abc" + Cup(3, 1) + "f");
}

TEST(VtScreenFitted, ANewSizeRepaintsTheWholeTerminal) {
  VtScreen screen(VtStyle::Utf8Terminal);
  screen.ClearWindow();
  screen.SetWindow({1, 25, 80, 25});
  screen.PutText("S");
  screen.SetWindow({1, 1, 80, 24});
  screen.PutText("hi");
  Take(screen);
  // The same size again changes nothing.
  screen.SetTerminalSize(80, 25);
  EXPECT_EQ(Take(screen), "");

  screen.SetTerminalSize(90, 30);
  std::string expected = kTakeScreen + Cup(6, 1) + kGrey + "hi" + Spaces(78);
  for (int row = 2; row <= 24; ++row) expected += Cup(row + 5, 1) + Spaces(80);
  expected += Cup(30, 1) + "S" + Spaces(79);
  EXPECT_EQ(Take(screen), expected);
  screen.PlaceCursor();
  EXPECT_EQ(Take(screen), Cup(6, 3));
  // A size a terminal gives when it does not know its own counts as 80x25.
  screen.SetTerminalSize(0, 0);
  EXPECT_NE(Take(screen).find(Cup(25, 1) + "S"), std::string::npos);
}

// Every byte put goes out once, and nothing else: the console's own BEL, BS,
// LF and CR as they are, the other control bytes and DEL as "?", the rest as it is.
TEST(VtScreenPlain, PutBytesGoOutAsTheyAreControlBytesMaskedAndNothingElse) {
  VtScreen screen(VtStyle::Plain);
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  screen.SetAttribute(0x1F);
  screen.ClearWindow();
  screen.SetWindow({1, 1, 80, 24});
  screen.MoveCursor(3, 3);
  screen.PutText(all);
  screen.PlaceCursor();
  screen.Finish();
  std::string expected = "???????\a\b?\n??\r??????????????????";
  for (int b = 0x20; b < 0x7F; ++b) expected.push_back(static_cast<char>(b));
  expected += "?";
  for (int b = 0x80; b < 256; ++b) expected.push_back(static_cast<char>(b));
  EXPECT_EQ(Take(screen), expected);
  EXPECT_EQ(screen.Model().At(3, 3), (Cell{0x00, 0x1F}));  // the model holds the byte itself
}

// Text put whole goes out as the same bytes as one Put a byte: a CR held
// across the pieces, the code page's half as UTF-8, the controls masked, and
// the model wrapped at its edge although the plain output never is.
TEST(VtScreenPlain, TextPutWholeIsTheBytesOfOnePutAByte) {
  VtScreen screen(VtStyle::PlainUtf8);
  screen.PutText(
      "a\rb\xc9\x7f\x1b"
      "c\r\nd\r");
  screen.PutText("e\r");
  screen.PutText(std::string(80, 'x') + "yz");
  screen.Finish();
  EXPECT_EQ(Take(screen), "a\rb\xe2\x95\x94??c\nd\re\r" + std::string(80, 'x') + "yz");
  EXPECT_EQ(screen.Model().At(1, 3), (Cell{'y', 0x07}));
  EXPECT_EQ(screen.CursorRow(), 3);
  EXPECT_EQ(screen.CursorColumn(), 3);
}

}  // namespace
}  // namespace torvik
