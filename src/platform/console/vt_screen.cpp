// vt_screen.cpp - the screen model's changes mirrored as VT bytes, in stream, screen or plain style.
#include "platform/console/vt_screen.h"

#include <algorithm>

#include "platform/console/cp437.h"
#include "platform/console/vt_encoder.h"
#include "support/outside_text.h"

namespace torvik {
namespace {

// The code page's own half, whose glyphs a UTF-8 locale gets as characters.
constexpr std::uint8_t kFirstHighByte = 0x80;
// Up to this many columns back, BS bytes are shorter than CUB.
constexpr int kMaxBackspaces = 3;
const Cell kBlankCell{};

bool FullWidth(const TextWindow& window) { return window.left == 1 && window.right == kScreenColumns; }
bool FullScreen(const TextWindow& window) { return window == TextWindow{}; }

// Plain output may still end on a terminal (torvik | tee, scrview | less): of
// the control range only what the console itself acts on goes out as it is.
std::uint8_t PlainByte(std::uint8_t byte) {
  const bool consoleAction = byte == kBell || byte == kBackspace || byte == kLineFeed || byte == kCarriageReturn;
  return IsControlByte(byte) && !consoleAction ? static_cast<std::uint8_t>(kMaskedControl) : byte;
}

}  // namespace

VtScreen::VtScreen(VtStyle style) : style_(style) {
  if (IsTerminal()) model_.SetObserver(this);
}

void VtScreen::AppendPlain(std::uint8_t byte) {
  if (returnHeld_) {
    returnHeld_ = false;
    if (byte != kLineFeed) out_ += kCarriageReturn;
  }
  if (byte == kCarriageReturn) {
    returnHeld_ = true;
  } else if (style_ == VtStyle::PlainUtf8 && byte >= kFirstHighByte) {
    out_ += Cp437Utf8(byte);
  } else {
    out_.push_back(static_cast<char>(byte));
  }
}

void VtScreen::AppendPlainRun(std::string_view run) {
  // No BEL, BS, LF or CR in a run: a held CR goes out before it.
  if (returnHeld_) {
    returnHeld_ = false;
    out_ += kCarriageReturn;
  }
  // The bytes that go out as they are go as spans, the others one at a time.
  const bool utf8 = style_ == VtStyle::PlainUtf8;
  while (!run.empty()) {
    std::size_t same = 0;
    for (; same < run.size(); ++same) {
      const auto byte = static_cast<std::uint8_t>(run[same]);
      if (IsControlByte(byte) || (utf8 && byte >= kFirstHighByte)) break;
    }
    out_.append(run.data(), same);
    if (same == run.size()) return;
    const auto byte = static_cast<std::uint8_t>(run[same]);
    if (IsControlByte(byte)) {
      out_ += kMaskedControl;
    } else {
      out_ += Cp437Utf8(byte);
    }
    run.remove_prefix(same + 1);
  }
}

void VtScreen::Put(std::uint8_t byte) {
  if (!IsTerminal()) {
    AppendPlain(PlainByte(byte));
    model_.Put(byte);
    return;
  }
  model_.Put(byte);
  // A stream follows every cursor move at once, so line feeds go out in the
  // colours of their moment (the terminal fills a scrolled-in line with them).
  if (!screenMode_) MoveTo(model_.CursorColumn(), model_.CursorRow());
}

void VtScreen::PutText(std::string_view text) {
  // The glyphs of a row go as one span: the same bytes as one Put a glyph,
  // whose moves and colours after the first cell change nothing; plain output
  // takes the span as text.
  while (!text.empty()) {
    const std::size_t run = model_.PutRowRun(text);
    if (run == 0) {
      Put(static_cast<std::uint8_t>(text.front()));
      text.remove_prefix(1);
      continue;
    }
    if (IsTerminal()) {
      if (!screenMode_) MoveTo(model_.CursorColumn(), model_.CursorRow());
    } else {
      AppendPlainRun(text.substr(0, run));
    }
    text.remove_prefix(run);
  }
}

void VtScreen::PutGlyph(std::uint8_t byte) {
  if (!IsTerminal()) {
    AppendPlain(IsControlByte(byte) ? static_cast<std::uint8_t>(kMaskedControl) : byte);
    model_.PutGlyph(byte);
    return;
  }
  model_.PutGlyph(byte);
  if (!screenMode_) MoveTo(model_.CursorColumn(), model_.CursorRow());
}

void VtScreen::ClearWindow() {
  // Clearing the whole screen paints it anyway: no need to paint it first.
  if (IsTerminal() && !screenMode_) TakeScreen(!FullScreen(model_.Window()));
  model_.ClearWindow();
}

void VtScreen::SetWindow(const TextWindow& window) {
  if (IsTerminal() && !screenMode_) TakeScreen(true);
  model_.SetWindow(window);
}

void VtScreen::MoveCursor(int column, int row) {
  if (IsTerminal() && !screenMode_) TakeScreen(true);
  model_.MoveCursor(column, row);
}

void VtScreen::PlaceCursor() {
  if (!IsTerminal()) return;
  Follow(model_.CursorRow());
  MoveTo(model_.CursorColumn(), model_.CursorRow());
}

void VtScreen::SetTerminalSize(int columns, int rows) {
  if (columns < 1 || rows < 2) {
    columns = kScreenColumns;
    rows = kScreenRows;
  }
  if (columns == termColumns_ && rows == termRows_) return;
  termColumns_ = columns;
  termRows_ = rows;
  firstShown_ = 1;
  if (!IsTerminal() || !screenMode_) return;
  if (scrollRegion_) {
    out_ += kResetScrollRegion;
    scrollRegion_.reset();
  }
  // The view starts where the cursor is in sight; the whole terminal is painted anew.
  const int row = model_.CursorRow();
  if (row < kScreenRows && row > LastShown()) firstShown_ = row - ViewRows() + 1;
  TakeScreen(true);
}

void VtScreen::Finish() {
  if (!IsTerminal()) {
    if (returnHeld_) out_ += kCarriageReturn;
    returnHeld_ = false;
    return;
  }
  if (screenMode_) {
    if (scrollRegion_) {
      out_ += kResetScrollRegion;
      scrollRegion_.reset();
      // DECSTBM homes the cursor.
      termColumn_ = 1;
      termRow_ = 1;
    }
    out_ += kResetAttributes;
    colours_.reset();
    // Below everything shown, the status line on row 25 included; a row out
    // of sight has nothing shown below the view's last row.
    const int row = std::max(LowestUsedRow(), model_.CursorRow());
    MoveTo(1, TerminalRow(row) != 0 ? row : LastShown());
    out_ += kCarriageReturn;
    out_ += kLineFeed;
    out_ += kShowCursor;
    termColumn_ = 1;
    ++termRow_;
    return;
  }
  PlaceCursor();
  if (coloursSent_) {
    out_ += kResetAttributes;
    colours_.reset();
    coloursSent_ = false;
  }
  if (termColumn_ != 1) {
    out_ += kCarriageReturn;
    out_ += kLineFeed;
    termColumn_ = 1;
    ++termRow_;
  }
}

void VtScreen::Glyph(int column, int row, const Cell& cell) {
  Follow(row);
  if (screenMode_ && column > termColumns_) return;
  MoveTo(column, row);
  SetColours(cell.attribute);
  AppendGlyph(cell.character);
  termColumn_ = column + 1;
}

void VtScreen::Glyphs(int column, int row, std::span<const Cell> cells) {
  Follow(row);
  if (screenMode_) {
    const int shown = std::clamp(termColumns_ - column + 1, 0, static_cast<int>(cells.size()));
    cells = cells.first(static_cast<std::size_t>(shown));
  }
  if (cells.empty()) return;
  MoveTo(column, row);
  SetColours(cells.front().attribute);
  for (const Cell& cell : cells) AppendGlyph(cell.character);
  termColumn_ = column + static_cast<int>(cells.size());
}

void VtScreen::Scrolled(const TextWindow& window, std::uint8_t attribute) {
  if (!screenMode_) {
    // The terminal scrolls by itself at its own bottom when the line feed goes out.
    --termRow_;
    return;
  }
  // The rows of the window in sight: part of the view, and row 25, which
  // joins them on the terminal only when the view reaches down to row 24.
  int top = std::max(window.top, firstShown_);
  int bottom = std::min(window.bottom, LastShown());
  if (window.bottom == kScreenRows) {
    if (top > bottom) {
      top = kScreenRows;
      bottom = kScreenRows;
    } else if (bottom == kScreenRows - 1) {
      bottom = kScreenRows;
    } else {
      PaintRows(window.top, window.bottom, window.left, window.right);
      return;
    }
  }
  if (top > bottom) return;
  // A region needs two rows at least (VT100 ignores a one-row DECSTBM).
  if (!FullWidth(window) || top == bottom) {
    PaintRows(top, bottom, window.left, window.right);
    return;
  }
  SetScrollRegion(TerminalRow(top), TerminalRow(bottom));
  MoveTo(1, bottom);
  SetColours(attribute);
  out_ += kIndex;
  if (bottom == window.bottom) {
    // Not every terminal fills a scrolled-in line with the current background.
    out_ += EraseCharacters(std::min(kScreenColumns, termColumns_));
  } else {
    // The row that comes into sight was below the view, not blank.
    PaintRows(bottom, bottom, 1, kScreenColumns);
  }
}

void VtScreen::Cleared(const TextWindow& window, std::uint8_t attribute) {
  // All of rows 1-24 blank: the view goes back to the top with nothing to repaint.
  if (FullWidth(window) && window.top == 1 && window.bottom >= kScreenRows - 1) firstShown_ = 1;
  if (window.left > termColumns_) return;
  const int width = std::min(window.right, termColumns_) - window.left + 1;
  for (int row = window.top; row <= window.bottom; ++row) {
    if (TerminalRow(row) == 0) continue;
    MoveTo(window.left, row);
    SetColours(attribute);
    out_ += EraseCharacters(width);
  }
}

void VtScreen::Bell() { out_ += kBell; }

int VtScreen::TerminalRow(int row) const {
  if (row == kScreenRows) return termRows_;
  if (row < firstShown_ || row > LastShown()) return 0;
  return ViewTop() + row - firstShown_;
}

void VtScreen::Follow(int row) {
  if (!screenMode_ || row < 1 || row >= kScreenRows) return;
  if (row < firstShown_) {
    ShowFrom(row);
  } else if (row > LastShown()) {
    ShowFrom(row - ViewRows() + 1);
  }
}

void VtScreen::ShowFrom(int first) {
  const int shift = first - firstShown_;
  firstShown_ = first;
  const int viewBottom = ViewTop() + ViewRows() - 1;
  if (shift > 0 && shift < ViewRows() && ViewRows() >= 2) {
    // Down by a few rows: the terminal scrolls the view as it would at its
    // bottom, and only the rows that come into sight are painted.
    SetScrollRegion(ViewTop(), viewBottom);
    out_ += CursorTo(1, viewBottom);
    for (int i = 0; i < shift; ++i) out_ += kIndex;
    termColumn_ = 1;
    termRow_ = viewBottom;
    PaintRows(LastShown() - shift + 1, LastShown(), 1, kScreenColumns);
    return;
  }
  PaintRows(firstShown_, LastShown(), 1, kScreenColumns);
}

void VtScreen::SetScrollRegion(int top, int bottom) {
  if (scrollRegion_ && scrollRegion_->top == top && scrollRegion_->bottom == bottom) return;
  out_ += ScrollRegion(top, bottom);
  scrollRegion_ = TextWindow{1, top, kScreenColumns, bottom};
  // DECSTBM homes the cursor.
  termColumn_ = 1;
  termRow_ = 1;
}

void VtScreen::TakeScreen(bool paint) {
  screenMode_ = true;
  out_ += kResetAttributes;
  out_ += kCursorHome;
  out_ += kClearTerminal;
  colours_.reset();
  termColumn_ = 1;
  termRow_ = 1;
  if (paint) PaintRows(1, kScreenRows, 1, kScreenColumns);
}

void VtScreen::PaintRows(int top, int bottom, int left, int right) {
  right = std::min(right, termColumns_);
  if (left > right) return;
  for (int row = top; row <= bottom; ++row) {
    if (TerminalRow(row) == 0) continue;
    MoveTo(left, row);
    for (int column = left; column <= right; ++column) {
      const Cell& cell = model_.At(column, row);
      SetColours(cell.attribute);
      AppendGlyph(cell.character);
    }
    termColumn_ = right + 1;
  }
}

void VtScreen::MoveTo(int column, int row) {
  if (!screenMode_) {
    if (column == termColumn_ && row == termRow_) return;
    MoveRelative(column, row);
    return;
  }
  const int at = TerminalRow(row);
  // A narrower terminal would put the cursor on its last column anyway.
  column = std::min(column, termColumns_);
  if (at == 0 || (column == termColumn_ && at == termRow_)) return;
  out_ += CursorTo(column, at);
  termColumn_ = column;
  termRow_ = at;
}

void VtScreen::MoveRelative(int column, int row) {
  int down = row - termRow_;
  if (down > 0) {
    SetColours(model_.Attribute());
    if (column == 1) {
      // CR first: then LF lands in column 1 whether or not the tty adds a CR.
      if (termColumn_ != 1) out_ += kCarriageReturn;
      out_.append(static_cast<std::size_t>(down), kLineFeed);
      termColumn_ = 1;
    } else {
      for (int i = 0; i < down; ++i) out_ += kIndex;
    }
  } else if (down < 0) {
    out_ += CursorUp(-down);
  }
  termRow_ = row;
  if (column == termColumn_) return;
  if (column == 1) {
    out_ += kCarriageReturn;
  } else if (termColumn_ > kScreenColumns) {
    // At 80 with a wrap pending or at 81: only CR says where the cursor is.
    out_ += kCarriageReturn;
    out_ += CursorForward(column - 1);
  } else if (column < termColumn_) {
    int back = termColumn_ - column;
    if (back <= kMaxBackspaces) {
      out_.append(static_cast<std::size_t>(back), kBackspace);
    } else {
      out_ += CursorBack(back);
    }
  } else {
    out_ += CursorForward(column - termColumn_);
  }
  termColumn_ = column;
}

void VtScreen::SetColours(std::uint8_t attribute) {
  if (colours_ == attribute) return;
  out_ += SgrOfAttribute(attribute);
  colours_ = attribute;
  coloursSent_ = true;
}

void VtScreen::AppendGlyph(std::uint8_t character) {
  if (style_ == VtStyle::Utf8Terminal) {
    out_ += Cp437Utf8(character);
  } else {
    out_.push_back(static_cast<char>(Cp437SafeByte(character)));
  }
}

int VtScreen::LowestUsedRow() const {
  for (int row = kScreenRows; row > 1; --row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      if (!(model_.At(column, row) == kBlankCell)) return row;
    }
  }
  return 1;
}

}  // namespace torvik
