// virtual_terminal.h - a VT terminal in memory (80x25, or the size given)
// that takes exactly the sequences the VT mirror makes, so a fuzz target can
// hold what the terminal ends up showing against the screen model. Deferred
// wrap as xterm has it; with strict wrap (the default) a glyph written while a
// wrap is pending fails the target, since the mirror must never leave the
// terminal to wrap by itself where it knows the terminal's width; otherwise
// the terminal wraps, as a narrow one does under a stream. A sequence or a UTF-8
// character split between two Feed calls fails it too: the mirror appends
// whole ones.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "fuzz_support.h"

namespace torvik::fuzz {

struct TerminalCell {
  char32_t glyph = U' ';
  int attribute = -1;  // the PC attribute of the colours it was drawn in; -1 unknown
};

class VirtualTerminal {
 public:
  explicit VirtualTerminal(bool utf8, int columns = 80, int rows = 25) : utf8_(utf8) { Resize(columns, rows); }

  // Contents cleared, the whole screen scrolling: the mirror paints anew after a resize.
  void Resize(int columns, int rows) {
    columns_ = columns;
    rows_ = rows;
    cells_.assign(static_cast<std::size_t>(columns * rows), TerminalCell{});
    column_ = row_ = 1;
    top_ = 1;
    bottom_ = rows;
    wrapPending_ = false;
  }
  void SetStrictWrap(bool strict) { strictWrap_ = strict; }
  int Columns() const { return columns_; }
  int Rows() const { return rows_; }

  void Feed(std::string_view bytes) {
    for (std::size_t at = 0; at < bytes.size();) at += Unit(bytes.substr(at));
  }

  const TerminalCell& At(int column, int row) const { return cells_[Index(column, row)]; }
  int Column() const { return column_; }
  int Row() const { return row_; }
  bool WrapPending() const { return wrapPending_; }
  bool WholeScreenScrolls() const { return top_ == 1 && bottom_ == rows_; }

 private:
  std::size_t Index(int column, int row) const { return static_cast<std::size_t>((row - 1) * columns_ + column - 1); }
  static int PcColour(int ansi) { return ((ansi & 1) << 2) | (ansi & 2) | ((ansi & 4) >> 2); }

  std::size_t Unit(std::string_view s) {
    const auto byte = static_cast<unsigned char>(s[0]);
    switch (byte) {
      case '\x1b':
        return Escape(s);
      case '\r':
        column_ = 1;
        wrapPending_ = false;
        return 1;
      case '\n':
        LineFeed();
        return 1;
      case '\b':
        if (column_ > 1) --column_;
        wrapPending_ = false;
        return 1;
      case '\a':
        return 1;
      default:
        break;
    }
    FUZZ_CHECK(byte >= 0x20);
    if (!utf8_ || byte < 0x80) {
      Print(byte);
      return 1;
    }
    const std::size_t length = byte >= 0xE0 ? 3 : 2;
    FUZZ_CHECK(s.size() >= length);
    char32_t code = byte & (length == 3 ? 0x0F : 0x1F);
    for (std::size_t i = 1; i < length; ++i) code = (code << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
    Print(code);
    return length;
  }

  std::size_t Escape(std::string_view s) {
    FUZZ_CHECK(s.size() >= 2);
    if (s[1] == 'D') {
      LineFeed();
      return 2;
    }
    FUZZ_CHECK(s[1] == '[');
    std::size_t end = 2;
    int numbers[8] = {};
    int count = 0;
    bool any = false;
    while (end < s.size() && ((s[end] >= '0' && s[end] <= '9') || s[end] == ';' || s[end] == '?')) {
      if (s[end] == ';') {
        FUZZ_CHECK(count < 7);
        ++count;
      } else if (s[end] != '?') {
        numbers[count] = numbers[count] * 10 + (s[end] - '0');
        any = true;
      }
      ++end;
    }
    FUZZ_CHECK(end < s.size());
    const int given = any || count > 0 ? count + 1 : 0;
    auto count1 = [&] { return numbers[0] < 1 ? 1 : numbers[0]; };
    switch (s[end]) {
      case 'H':
        row_ = given ? numbers[0] : 1;
        column_ = given ? numbers[1] : 1;
        FUZZ_CHECK(1 <= row_ && row_ <= rows_ && 1 <= column_ && column_ <= columns_);
        wrapPending_ = false;
        break;
      case 'J':
        FUZZ_CHECK(numbers[0] == 2);
        for (TerminalCell& cell : cells_) cell = TerminalCell{U' ', attribute_};
        break;
      case 'r':
        top_ = given ? numbers[0] : 1;
        bottom_ = given ? numbers[1] : rows_;
        FUZZ_CHECK(1 <= top_ && top_ < bottom_ && bottom_ <= rows_);
        column_ = row_ = 1;  // DECSTBM homes the cursor
        wrapPending_ = false;
        break;
      case 'X':
        for (int c = column_; c < column_ + count1() && c <= columns_; ++c) cells_[Index(c, row_)] = {U' ', attribute_};
        break;
      case 'C':
        column_ = column_ + count1() > columns_ ? columns_ : column_ + count1();
        wrapPending_ = false;
        break;
      case 'D':
        column_ = column_ - count1() < 1 ? 1 : column_ - count1();
        wrapPending_ = false;
        break;
      case 'A':
        row_ = row_ - count1() < top_ ? top_ : row_ - count1();
        wrapPending_ = false;
        break;
      case 'm':
        Colours(numbers, given);
        break;
      case 'h':
      case 'l':
        break;  // showing the cursor
      default:
        FUZZ_CHECK(!"a sequence the mirror never makes");
    }
    return end + 1;
  }

  // The mirror sends either a reset alone or a reset with the whole attribute.
  void Colours(const int* numbers, int given) {
    FUZZ_CHECK(given >= 1 && numbers[0] == 0);
    if (given == 1) {
      attribute_ = -1;
      return;
    }
    int attribute = 0;
    for (int i = 1; i < given; ++i) {
      const int n = numbers[i];
      if (n == 5) {
        attribute |= 0x80;
      } else if (n >= 30 && n <= 37) {
        attribute |= PcColour(n - 30);
      } else if (n >= 90 && n <= 97) {
        attribute |= PcColour(n - 90) | 0x08;
      } else {
        FUZZ_CHECK(n >= 40 && n <= 47);
        attribute |= PcColour(n - 40) << 4;
      }
    }
    attribute_ = attribute;
  }

  void Print(char32_t glyph) {
    if (wrapPending_) {
      FUZZ_CHECK(!strictWrap_);
      column_ = 1;
      LineFeed();
    }
    cells_[Index(column_, row_)] = {glyph, attribute_};
    if (column_ == columns_) {
      wrapPending_ = true;
    } else {
      ++column_;
    }
  }

  void LineFeed() {
    wrapPending_ = false;
    if (row_ != bottom_) {
      if (row_ < rows_) ++row_;
      return;
    }
    for (int r = top_; r < bottom_; ++r) {
      for (int c = 1; c <= columns_; ++c) cells_[Index(c, r)] = cells_[Index(c, r + 1)];
    }
    for (int c = 1; c <= columns_; ++c) cells_[Index(c, bottom_)] = {U' ', attribute_};
  }

  bool utf8_;
  bool strictWrap_ = true;
  int columns_ = 80;
  int rows_ = 25;
  std::vector<TerminalCell> cells_;
  int column_ = 1;
  int row_ = 1;
  bool wrapPending_ = false;
  int top_ = 1;
  int bottom_ = rows_;
  int attribute_ = -1;
};

}  // namespace torvik::fuzz
