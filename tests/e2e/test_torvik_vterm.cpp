// The sysop's console as a real terminal emulator draws it: torvik's output
// on its pty fed to libvterm, then the cells read back: the status line on
// the terminal's last row at 80x24, 80x25 and 132x50 and after a resize, the
// title's colours, and screen-file bytes drawn as their code-page-437 glyphs.
#include <gtest/gtest.h>
#include <vterm.h>

#include <memory>
#include <ostream>
#include <regex>
#include <tuple>

#include "modemsim_process.h"
#include "test_torvik_process.h"

namespace torvik::e2e {
namespace {

// The PC colour (bit 0 blue, 1 green, 2 red) of an ANSI colour number.
constexpr int kPcOfAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

class Terminal {
 public:
  explicit Terminal(const std::string& bytes, ConsoleSize size = {})
      : vt_(vterm_new(size.rows, size.columns), vterm_free), size_(size) {
    vterm_set_utf8(vt_.get(), 1);
    screen_ = vterm_obtain_screen(vt_.get());
    vterm_screen_reset(screen_, 1);
    Feed(bytes);
  }

  void Feed(std::string_view bytes) { vterm_input_write(vt_.get(), bytes.data(), bytes.size()); }
  void Resize(ConsoleSize size) {
    size_ = size;
    vterm_set_size(vt_.get(), size.rows, size.columns);
  }
  int Rows() const { return size_.rows; }

  // Row and column from 1, as the console counts them.
  VTermScreenCell Cell(int row, int column) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
    return cell;
  }
  // The row's first 80 cells, the PC screen's width.
  std::u32string Text(int row) const {
    std::u32string text;
    for (int column = 1; column <= 80; ++column) {
      const char32_t c = Cell(row, column).chars[0];
      text += c == 0 ? U' ' : c;
    }
    return text;
  }
  // The PC attribute that a cell shows; -1 for the terminal's default colours.
  int Attribute(int row, int column) const {
    const VTermScreenCell cell = Cell(row, column);
    if (!VTERM_COLOR_IS_INDEXED(&cell.fg) || !VTERM_COLOR_IS_INDEXED(&cell.bg)) return -1;
    const int fg = cell.fg.indexed.idx;
    const int bg = cell.bg.indexed.idx;
    return (cell.attrs.blink ? 0x80 : 0) | (kPcOfAnsi[bg & 7] << 4) | (fg & 8) | kPcOfAnsi[fg & 7];
  }
  // The row on which the text starts, 0 if none.
  int RowOf(const std::u32string& text) const {
    for (int row = 1; row <= size_.rows; ++row) {
      if (Text(row).find(text) != std::u32string::npos) return row;
    }
    return 0;
  }

 private:
  std::unique_ptr<VTerm, void (*)(VTerm*)> vt_;
  VTermScreen* screen_ = nullptr;
  ConsoleSize size_;
};

std::string Narrow(const std::u32string& text) {
  std::string narrow;
  for (char32_t c : text) narrow += c < 0x80 ? static_cast<char>(c) : '?';
  return narrow;
}

// The status line on a row: the name from column 2, the time left from column
// 71, black on light grey, column 80 never written.
void ExpectStatusLine(const Terminal& terminal, int row) {
  const std::string status = Narrow(terminal.Text(row));
  EXPECT_TRUE(std::regex_match(status, std::regex(" Pat Caller {20} {39}00:(30:00|29:[0-5][0-9]) {2}")))
      << "row " << row << ": " << status;
  for (int column = 1; column <= 79; ++column) EXPECT_EQ(terminal.Attribute(row, column), 0x70) << column;
  EXPECT_NE(terminal.Attribute(row, 80), 0x70);
}

// A board whose INTRO screen has the given number of lines, "Line 01" on.
void WriteBoard(const BoardTree& board, int introLines) {
  board.WriteConfig();
  board.Write("max/torvik/TRNSLATE.CFG", "");
  board.Write("max/torvik/TOLL.CFG", "");
  std::string intro;
  for (int line = 1; line <= introLines; ++line)
    intro += "Line " + std::string(line < 10 ? "0" : "") + std::to_string(line) + "\r\n";
  board.Write("max/torvik/INTRO.SCR", intro);
  board.Write("max/lastuser.bbs", UserRecordBytes({.emulation = 1}));
}

struct SizeCase {
  ConsoleSize size;
  int statusRow;  // the terminal's last row
  int titleRow;   // row 1 of the screen: directly above the status line's 24 rows, or the top
  int promptRow;  // row 24 of the screen, once the dialogue has scrolled
};

void PrintTo(const SizeCase& c, std::ostream* out) { *out << c.size.columns << "x" << c.size.rows; }

class TorvikVtermSize : public ::testing::TestWithParam<SizeCase> {};

// A short intro: the screen from row 1 is in sight, the status line on the last row.
TEST_P(TorvikVtermSize, TheStatusLineIsOnTheTerminalsLastRowAndTheScreenAboveIt) {
  const SizeCase& c = GetParam();
  BoardTree board;
  WriteBoard(board, 2);
  ModemsimProcess modemsim({"--once", "--at", "number silent"});
  TorvikProcess torvik(board.root(), {"-P1", "-B38400"}, {{"TORVIK_COM1", modemsim.Url()}, {"LANG", "C.UTF-8"}},
                       RLIM_INFINITY, c.size);
  ASSERT_TRUE(torvik.WaitFor("Enter your telephone number: ")) << torvik.Output();
  const Terminal terminal(torvik.Output(), c.size);

  ExpectStatusLine(terminal, c.statusRow);
  EXPECT_EQ(terminal.RowOf(U"TORVIK v1.0\u00DF, Maximus-CBCS v3.00 Call Back Verifier"), c.titleRow);
  EXPECT_EQ(terminal.RowOf(U"Line 01"), c.titleRow + 3);
  EXPECT_EQ(terminal.RowOf(U"Line 02"), c.titleRow + 4);
  EXPECT_GT(terminal.RowOf(U"Enter your telephone number: "), c.titleRow + 4);
  for (int row = 1; row < c.titleRow; ++row) EXPECT_EQ(Narrow(terminal.Text(row)), std::string(80, ' ')) << row;

  torvik.Signal(SIGTERM);
  EXPECT_EQ(torvik.WaitExit(), 1);
}

// A long intro scrolls the dialogue: the prompt on the screen's row 24, just
// above the status line, whatever the height; the lines before it above it.
TEST_P(TorvikVtermSize, TheDialogueScrollsDirectlyAboveTheStatusLine) {
  const SizeCase& c = GetParam();
  BoardTree board;
  WriteBoard(board, 40);
  ModemsimProcess modemsim({"--once", "--at", "number silent"});
  TorvikProcess torvik(board.root(), {"-P1", "-B38400"}, {{"TORVIK_COM1", modemsim.Url()}, {"LANG", "C.UTF-8"}},
                       RLIM_INFINITY, c.size);
  ASSERT_TRUE(torvik.WaitFor("Enter your telephone number: ")) << torvik.Output();
  const Terminal terminal(torvik.Output(), c.size);

  ExpectStatusLine(terminal, c.statusRow);
  EXPECT_EQ(terminal.RowOf(U"Enter your telephone number: "), c.promptRow);
  EXPECT_EQ(terminal.RowOf(U"Line 40"), terminal.RowOf(U"System's local area code: 613") - 1);
  EXPECT_EQ(terminal.RowOf(U"Line 30"), terminal.RowOf(U"Line 40") - 10);

  torvik.Signal(SIGTERM);
  EXPECT_EQ(torvik.WaitExit(), 1);
}

INSTANTIATE_TEST_SUITE_P(Sizes, TorvikVtermSize,
                         ::testing::Values(SizeCase{{80, 24}, 24, 1, 23}, SizeCase{{80, 25}, 25, 1, 24},
                                           SizeCase{{132, 50}, 50, 26, 49}),
                         [](const ::testing::TestParamInfo<SizeCase>& info) {
                           return std::to_string(info.param.size.columns) + "x" + std::to_string(info.param.size.rows);
                         });

// The sysop's window made larger, then smaller, while the caller is at a
// prompt: each time the whole screen is drawn anew for the new size.
TEST(TorvikVterm, AResizedTerminalIsRepaintedForItsNewSize) {
  BoardTree board;
  WriteBoard(board, 2);
  ModemsimProcess modemsim({"--once", "--at", "number silent"});
  TorvikProcess torvik(board.root(), {"-P1", "-B38400"}, {{"TORVIK_COM1", modemsim.Url()}, {"LANG", "C.UTF-8"}});
  ASSERT_TRUE(torvik.WaitFor("Enter your telephone number: ")) << torvik.Output();
  Terminal terminal(torvik.Output());

  for (const auto& [size, statusRow, titleRow] :
       {std::tuple{ConsoleSize{132, 50}, 50, 26}, std::tuple{ConsoleSize{80, 24}, 24, 1}}) {
    const std::size_t before = torvik.Output().size();
    torvik.Resize(size);
    ASSERT_TRUE(torvik.WaitFor(before, "Enter your telephone number: ")) << torvik.Output().substr(before);
    terminal.Resize(size);
    terminal.Feed(std::string_view(torvik.Output()).substr(before));
    ExpectStatusLine(terminal, statusRow);
    EXPECT_EQ(terminal.RowOf(U"TORVIK v1.0\u00DF, Maximus-CBCS v3.00 Call Back Verifier"), titleRow);
    EXPECT_EQ(terminal.RowOf(U"Line 02"), titleRow + 4);
  }

  torvik.Signal(SIGTERM);
  EXPECT_EQ(torvik.WaitExit(), 1);
}

TEST(TorvikVterm, RowTwentyFiveTheTitleAndCp437GlyphsAsATerminalDrawsThem) {
  BoardTree board;
  board.WriteConfig();
  board.Write("max/torvik/TRNSLATE.CFG", "");
  board.Write("max/torvik/TOLL.CFG", "");
  // Yellow on blue, a double-lined box top, then light grey.
  board.Write("max/torvik/INTRO.SCR", "\x01\x1E\xC9\xCD\xCD\xBB\x01\x07 \xE1 and \xB0\xB1\xB2\r\n");
  board.Write("max/lastuser.bbs", UserRecordBytes({.emulation = 1}));
  ModemsimProcess modemsim({"--once", "--at", "number silent"});
  TorvikProcess torvik(board.root(), {"-P1", "-B38400"}, {{"TORVIK_COM1", modemsim.Url()}, {"LANG", "C.UTF-8"}});
  ASSERT_TRUE(torvik.WaitFor("Enter your telephone number: ")) << torvik.Output();
  const Terminal terminal(torvik.Output());

  // Row 25: the name from column 2, the time left from column 71, all black on light grey.
  ExpectStatusLine(terminal, 25);

  // The title: its first part white, the board's name yellow, the copyright green.
  const int title = terminal.RowOf(U"TORVIK v1.0\u00DF, Maximus-CBCS v3.00 Call Back Verifier");
  ASSERT_NE(title, 0) << Narrow(terminal.Text(1));
  EXPECT_EQ(terminal.Attribute(title, 1), 0x0F);
  EXPECT_EQ(terminal.Attribute(title, 15), 0x0E);
  EXPECT_EQ(terminal.Text(title + 1).substr(0, 33), U"Copyright 2026 The TORVIK Project");
  EXPECT_EQ(terminal.Attribute(title + 1, 1), 0x0A);

  // The screen file's bytes as the PC draws them, in the screen's colours.
  const int intro = terminal.RowOf(U"\u2554\u2550\u2550\u2557 \u00DF and \u2591\u2592\u2593");
  ASSERT_GT(intro, title) << Narrow(terminal.Text(title + 3));
  EXPECT_EQ(terminal.Attribute(intro, 1), 0x1E);
  EXPECT_EQ(terminal.Attribute(intro, 6), 0x07);
  EXPECT_NE(terminal.RowOf(U"System's local area code: 613"), 0);

  torvik.Signal(SIGTERM);
  EXPECT_EQ(torvik.WaitExit(), 1);
}

// A record written to take the sysop's screen over: a CR in the name would
// put "Sysop" over it on row 25, and 14 BS in the phone would walk the
// number field back over its prompt. Both are drawn as the PC draws them.
TEST(TorvikVterm, TheRecordsControlBytesAreDrawnNotObeyed) {
  BoardTree board;
  board.WriteConfig();
  board.Write("max/torvik/TRNSLATE.CFG", "");
  board.Write("max/torvik/TOLL.CFG", "");
  board.Write("max/lastuser.bbs", UserRecordBytes({.name = "Mallory Crook\rSysop", .phone = std::string(14, '\b')}));
  ModemsimProcess modemsim({"--once", "--at", "number silent"});
  TorvikProcess torvik(board.root(), {"-P1", "-B38400"}, {{"TORVIK_COM1", modemsim.Url()}, {"LANG", "C.UTF-8"}});
  ASSERT_TRUE(torvik.WaitFor("Enter your telephone number: ")) << torvik.Output();
  const Terminal terminal(torvik.Output());

  EXPECT_EQ(terminal.Text(25).substr(0, 21), U" Mallory Crook\u266ASysop ");
  const int prompt = terminal.RowOf(U"Enter your telephone number: ");
  ASSERT_NE(prompt, 0) << Narrow(terminal.Text(23));
  EXPECT_EQ(terminal.Text(prompt).substr(0, 43), U"Enter your telephone number: " + std::u32string(14, U'\u25D8'));

  torvik.Signal(SIGTERM);
  EXPECT_EQ(torvik.WaitExit(), 1);
}

}  // namespace
}  // namespace torvik::e2e
