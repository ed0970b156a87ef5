// screen_model.cpp - the console in memory: cells, window, cursor, wrap and scroll, keys.
#include "platform/console/screen_model.h"

#include <algorithm>

namespace torvik {

ScreenModel::ScreenModel() = default;

void ScreenModel::Put(std::uint8_t byte) {
  switch (byte) {
    case kBell:
      ++bells_;
      if (observer_ != nullptr) observer_->Bell();
      return;
    case kBackspace:
      // Stops at the window's left edge: it neither climbs to the row above nor erases the cell it
      // lands on.
      if (column_ > window_.left) --column_;
      return;
    case kLineFeed:
      LineFeed();
      return;
    case kCarriageReturn:
      column_ = window_.left;
      return;
    default:
      break;
  }
  PutGlyph(byte);
}

// Stores whatever byte it is given, so the four that Put() acts on can be shown as glyphs by
// calling this directly.
void ScreenModel::PutGlyph(std::uint8_t byte) {
  Cell& cell = cells_[Index(column_, row_)];
  cell = Cell{byte, attribute_};
  // Told before the cursor moves, so the position is the written cell's; a scroll caused by the
  // wrap is reported after the glyph.
  if (observer_ != nullptr) observer_->Glyph(column_, row_, cell);
  // The PC has no deferred wrap: the cursor leaves the right edge at once.
  if (++column_ > window_.right) {
    column_ = window_.left;
    LineFeed();
  }
}

std::size_t ScreenModel::PutRowRun(std::string_view text) {
  // With a right edge of 80 and the cursor at 78, room is 2: columns 78 and 79 are filled and 80
  // is left to Put(). The cursor must not be past the right edge, or the negative difference would
  // become a huge unsigned count.
  const auto room = static_cast<std::size_t>(window_.right - column_);  // the edge's own cell wraps
  const std::size_t most = std::min(room, text.size());
  std::size_t taken = 0;
  for (; taken < most; ++taken) {
    const auto byte = static_cast<std::uint8_t>(text[taken]);
    if (byte == kBell || byte == kBackspace || byte == kLineFeed || byte == kCarriageReturn) break;
  }
  if (taken == 0) return 0;
  const std::size_t first = Index(column_, row_);
  for (std::size_t i = 0; i < taken; ++i) cells_[first + i] = Cell{static_cast<std::uint8_t>(text[i]), attribute_};
  // column_ still names the run's first cell here; it advances only after the notice.
  if (observer_ != nullptr) observer_->Glyphs(column_, row_, std::span<const Cell>(&cells_[first], taken));
  column_ += static_cast<int>(taken);
  return taken;
}

// Moves down only and keeps the column; returning to the left edge is the caller's step.
void ScreenModel::LineFeed() {
  if (row_ < window_.bottom) {
    ++row_;
    return;
  }
  // A row's cells lie side by side: each row's part of the window moves up whole.
  const int width = window_.right - window_.left + 1;
  // Goes from the top down so that each row is copied before it is overwritten. In a one-row
  // window nothing is copied and the row is just blanked.
  for (int row = window_.top; row < window_.bottom; ++row) {
    const auto from = cells_.begin() + Index(window_.left, row + 1);
    std::copy(from, from + width, cells_.begin() + Index(window_.left, row));
  }
  for (int column = window_.left; column <= window_.right; ++column) {
    cells_[Index(column, window_.bottom)] = Cell{' ', attribute_};
  }
  if (observer_ != nullptr) observer_->Scrolled(window_, attribute_);
}

void ScreenModel::ClearWindow() {
  for (int row = window_.top; row <= window_.bottom; ++row) {
    for (int column = window_.left; column <= window_.right; ++column) {
      cells_[Index(column, row)] = Cell{' ', attribute_};
    }
  }
  column_ = window_.left;
  row_ = window_.top;
  if (observer_ != nullptr) observer_->Cleared(window_, attribute_);
}

void ScreenModel::SetWindow(const TextWindow& window) {
  bool fits = window.left >= 1 && window.left <= window.right && window.right <= kScreenColumns && window.top >= 1 &&
              window.top <= window.bottom && window.bottom <= kScreenRows;
  // A window that does not fit is ignored whole, leaving the old window and cursor as they were.
  if (!fits) return;
  window_ = window;
  column_ = window_.left;
  row_ = window_.top;
}

void ScreenModel::MoveCursor(int column, int row) {
  // Out-of-range positions are pulled to the nearest edge: in a window of columns 10 to 20, 5
  // becomes 10 and 25 becomes 20.
  column_ = column < window_.left ? window_.left : (column > window_.right ? window_.right : column);
  row_ = row < window_.top ? window_.top : (row > window_.bottom ? window_.bottom : row);
}

std::uint8_t ScreenModel::ReadKeyByte() {
  // Only called after KeyWaiting() said yes; an empty queue reads as 0 rather
  // than failing, as a keyboard buffer read would.
  if (keys_.empty()) return 0;
  std::uint8_t key = keys_.front();
  keys_.pop_front();
  return key;
}

std::string ScreenModel::RowText(int row) const {
  std::string text;
  text.reserve(kScreenColumns);
  for (int column = 1; column <= kScreenColumns; ++column) {
    text.push_back(static_cast<char>(At(column, row).character));
  }
  return text;
}

// A special key takes two entries, such as 0 then 0x4B, and so two calls of ReadKeyByte().
void ScreenModel::PushKeys(std::string_view bytes) {
  for (char c : bytes) keys_.push_back(static_cast<std::uint8_t>(c));
}

}  // namespace torvik
