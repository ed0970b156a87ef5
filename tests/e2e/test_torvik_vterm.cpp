// The sysop's console as a real terminal emulator draws it: torvik's output
// on its pty fed to libvterm (80x25), then the cells read back: the status
// line on row 25, the title's colours, and screen-file bytes drawn as their
// code-page-437 glyphs.
#include <gtest/gtest.h>
#include <vterm.h>

#include <memory>
#include <regex>

#include "modemsim_process.h"
#include "test_torvik_process.h"

namespace torvik::e2e {
namespace {

constexpr int kRows = 25;
constexpr int kColumns = 80;

// The PC colour (bit 0 blue, 1 green, 2 red) of an ANSI colour number.
constexpr int kPcOfAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

class Terminal {
 public:
  explicit Terminal(const std::string& bytes) : vt_(vterm_new(kRows, kColumns), vterm_free) {
    vterm_set_utf8(vt_.get(), 1);
    screen_ = vterm_obtain_screen(vt_.get());
    vterm_screen_reset(screen_, 1);
    vterm_input_write(vt_.get(), bytes.data(), bytes.size());
  }

  // Row and column from 1, as the console counts them.
  VTermScreenCell Cell(int row, int column) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
    return cell;
  }
  std::u32string Text(int row) const {
    std::u32string text;
    for (int column = 1; column <= kColumns; ++column) {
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
    for (int row = 1; row <= kRows; ++row) {
      if (Text(row).find(text) != std::u32string::npos) return row;
    }
    return 0;
  }

 private:
  std::unique_ptr<VTerm, void (*)(VTerm*)> vt_;
  VTermScreen* screen_ = nullptr;
};

std::string Narrow(const std::u32string& text) {
  std::string narrow;
  for (char32_t c : text) narrow += c < 0x80 ? static_cast<char>(c) : '?';
  return narrow;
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
  const std::string status = Narrow(terminal.Text(kRows));
  EXPECT_TRUE(std::regex_match(status, std::regex(" Pat Caller {20} {39}00:(30:00|29:[0-5][0-9]) {2}"))) << status;
  for (int column = 1; column <= 79; ++column) EXPECT_EQ(terminal.Attribute(kRows, column), 0x70) << column;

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

  EXPECT_EQ(terminal.Text(kRows).substr(0, 21), U" Mallory Crook\u266ASysop ");
  const int prompt = terminal.RowOf(U"Enter your telephone number: ");
  ASSERT_NE(prompt, 0) << Narrow(terminal.Text(kRows - 2));
  EXPECT_EQ(terminal.Text(prompt).substr(0, 43), U"Enter your telephone number: " + std::u32string(14, U'\u25D8'));

  torvik.Signal(SIGTERM);
  EXPECT_EQ(torvik.WaitExit(), 1);
}

}  // namespace
}  // namespace torvik::e2e
