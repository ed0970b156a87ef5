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
  if (IsTerminal()) MoveTo(model_.CursorColumn(), model_.CursorRow());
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
    // Below everything shown, the status line on row 25 included.
    MoveTo(1, std::max(LowestUsedRow(), model_.CursorRow()));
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
  MoveTo(column, row);
  SetColours(cell.attribute);
  AppendGlyph(cell.character);
  termColumn_ = column + 1;
}

void VtScreen::Scrolled(const TextWindow& window, std::uint8_t attribute) {
  if (!screenMode_) {
    // The terminal scrolls by itself at its own bottom when the line feed goes out.
    --termRow_;
    return;
  }
  // A region needs two rows at least (VT100 ignores a one-row DECSTBM).
  if (!FullWidth(window) || window.top == window.bottom) {
    PaintRows(window.top, window.bottom, window.left, window.right);
    return;
  }
  if (!scrollRegion_ || scrollRegion_->top != window.top || scrollRegion_->bottom != window.bottom) {
    out_ += ScrollRegion(window.top, window.bottom);
    scrollRegion_ = TextWindow{1, window.top, kScreenColumns, window.bottom};
    termColumn_ = 1;
    termRow_ = 1;
  }
  MoveTo(1, window.bottom);
  SetColours(attribute);
  out_ += kIndex;
  // Not every terminal fills a scrolled-in line with the current background.
  out_ += EraseCharacters(kScreenColumns);
}

void VtScreen::Cleared(const TextWindow& window, std::uint8_t attribute) {
  int width = window.right - window.left + 1;
  for (int row = window.top; row <= window.bottom; ++row) {
    MoveTo(window.left, row);
    SetColours(attribute);
    out_ += EraseCharacters(width);
  }
}

void VtScreen::Bell() { out_ += kBell; }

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
  for (int row = top; row <= bottom; ++row) {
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
  if (column == termColumn_ && row == termRow_) return;
  if (!screenMode_) {
    MoveRelative(column, row);
    return;
  }
  out_ += CursorTo(column, row);
  termColumn_ = column;
  termRow_ = row;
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
