// The VT mirror of the console under any operations, in each of its four
// styles and on terminals of several sizes: its model stays the same as a
// screen model given the same operations; plain output is exactly the bytes
// put, each control byte but BEL, BS, LF and CR (and DEL) as "?", a CR LF as
// LF, and in UTF-8 the code page's upper half as its glyphs; terminal
// output holds no control but the sequences the mirror makes, each well
// formed and within the terminal, and on a UTF-8 terminal it is well-formed
// UTF-8 without C1 controls; and a terminal fed that output shows the model
// whenever the cursor has been placed (virtual_terminal.h): every cell of an
// 80x25 one, and once the mirror owns the screen of another size, row 25 on
// its last row, the rows of 1-24 in sight in a run directly above it, each
// cell as far as the terminal is wide, and the cursor on its row in sight.
//
// Input: the style and the first size, then the operations (console_ops.h);
// a special operation whose byte is a multiple of 4 resizes the terminal.
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "console_ops.h"
#include "fuzz_support.h"
#include "platform/console/cp437.h"
#include "platform/console/screen_model.h"
#include "platform/console/vt_screen.h"
#include "virtual_terminal.h"

namespace {

using torvik::VtStyle;

struct Size {
  int columns;
  int rows;
};
constexpr Size kSizes[] = {{80, 25}, {80, 24}, {132, 50}, {40, 10}, {100, 30}, {80, 2}, {81, 26}, {79, 25}};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// ESC [ params final, or ESC D (index). Returns the length, or 0 when malformed.
std::size_t CheckSequence(std::string_view out, std::size_t at, Size size) {
  FUZZ_CHECK(at + 1 < out.size());
  if (out[at + 1] == 'D') return 2;
  FUZZ_CHECK(out[at + 1] == '[');
  std::size_t end = at + 2;
  while (end < out.size() && (IsDigit(out[end]) || out[end] == ';' || out[end] == '?')) ++end;
  FUZZ_CHECK(end < out.size());
  const char final = out[end];
  std::string_view params = out.substr(at + 2, end - at - 2);
  std::vector<int> numbers;
  for (std::size_t p = 0; p <= params.size();) {
    std::size_t semi = params.find(';', p);
    std::string_view one = params.substr(p, semi == std::string_view::npos ? std::string_view::npos : semi - p);
    int n = 0;
    for (char c : one) n = IsDigit(c) ? n * 10 + (c - '0') : n;
    numbers.push_back(n);
    if (semi == std::string_view::npos) break;
    p = semi + 1;
  }
  switch (final) {
    case 'H':  // CUP within the screen, or home
      if (!params.empty()) {
        FUZZ_CHECK(numbers.size() == 2);
        FUZZ_CHECK(1 <= numbers[0] && numbers[0] <= size.rows);
        FUZZ_CHECK(1 <= numbers[1] && numbers[1] <= std::min(size.columns, torvik::kScreenColumns));
      }
      break;
    case 'r':  // scroll region within the screen, or reset
      if (!params.empty()) {
        FUZZ_CHECK(numbers.size() == 2);
        FUZZ_CHECK(1 <= numbers[0] && numbers[0] < numbers[1] && numbers[1] <= size.rows);
      }
      break;
    case 'A':
    case 'C':
    case 'D':
    case 'X':  // a count of 0 would mean 1 to a terminal
      FUZZ_CHECK(numbers.size() == 1 && 1 <= numbers[0] && numbers[0] <= torvik::kScreenColumns);
      break;
    case 'm':
    case 'J':
    case 'h':
    case 'l':
      break;
    default:
      FUZZ_CHECK(!"a sequence the mirror never makes");
  }
  return end - at + 1;
}

void CheckTerminalOutput(std::string_view out, bool utf8, Size size) {
  for (std::size_t at = 0; at < out.size();) {
    const auto byte = static_cast<unsigned char>(out[at]);
    if (byte == 0x1B) {
      at += CheckSequence(out, at, size);
      continue;
    }
    if (byte < 0x20 || byte == 0x7F) {
      FUZZ_CHECK(byte == '\r' || byte == '\n' || byte == '\b' || byte == '\a');
      ++at;
      continue;
    }
    if (byte < 0x80) {
      ++at;
      continue;
    }
    if (!utf8) {
      FUZZ_CHECK(byte > 0x9F);  // 8-bit C1 controls
      ++at;
      continue;
    }
    // Well-formed UTF-8 of one to three bytes, nothing overlong, no C1 controls.
    const std::size_t length = byte >= 0xE0 ? 3 : 2;
    FUZZ_CHECK(byte >= 0xC2 && byte < 0xF0 && at + length <= out.size());
    char32_t code = byte & (length == 3 ? 0x0F : 0x1F);
    for (std::size_t i = 1; i < length; ++i) {
      const auto next = static_cast<unsigned char>(out[at + i]);
      FUZZ_CHECK((next & 0xC0) == 0x80);
      code = (code << 6) | (next & 0x3F);
    }
    FUZZ_CHECK(code > 0x9F && (length == 2 || code >= 0x800) && !(code >= 0xD800 && code <= 0xDFFF));
    at += length;
  }
}

void SameCells(const torvik::ScreenModel& a, const torvik::ScreenModel& b) {
  for (int row = 1; row <= torvik::kScreenRows; ++row) {
    for (int column = 1; column <= torvik::kScreenColumns; ++column) FUZZ_CHECK(a.At(column, row) == b.At(column, row));
  }
}

// What the terminal shows after the mirror's bytes is the model: every glyph
// in sight, every colour the terminal was told, and the cursor.
void TerminalShowsModel(const torvik::fuzz::VirtualTerminal& terminal, const torvik::VtScreen& vt, bool utf8) {
  const torvik::ScreenModel& model = vt.Model();
  const bool laidOut = vt.OwnsScreen();
  const int shown = std::min(terminal.Columns(), torvik::kScreenColumns);
  int inSight = 0;
  int previous = 0;
  for (int row = 1; row <= torvik::kScreenRows; ++row) {
    const int at = laidOut ? vt.TerminalRow(row) : row;
    if (at == 0) continue;
    // A run of rows, the last of them on the terminal's last row.
    FUZZ_CHECK(previous == 0 || at == previous + 1);
    previous = at;
    ++inSight;
    for (int column = 1; column <= shown; ++column) {
      const torvik::Cell& cell = model.At(column, row);
      const torvik::fuzz::TerminalCell& drawn = terminal.At(column, at);
      const char32_t glyph = utf8 ? torvik::Cp437CodePoint(cell.character) : torvik::Cp437SafeByte(cell.character);
      FUZZ_CHECK(drawn.glyph == glyph);
      FUZZ_CHECK(drawn.attribute < 0 || drawn.attribute == cell.attribute);
    }
  }
  if (laidOut) {
    FUZZ_CHECK(vt.TerminalRow(torvik::kScreenRows) == terminal.Rows());
    FUZZ_CHECK(inSight == std::min(torvik::kScreenRows, terminal.Rows()));
  }
  const int cursorRow = laidOut ? vt.TerminalRow(model.CursorRow()) : model.CursorRow();
  FUZZ_CHECK(terminal.Column() == std::min(model.CursorColumn(), shown) && terminal.Row() == cursorRow);
  FUZZ_CHECK(!terminal.WrapPending());
}

// Plain output is the bytes put as text: a CR LF is the LF alone, and in
// UTF-8 the code page's upper half is its glyphs.
std::string PlainText(const std::string& put, bool utf8) {
  std::string text;
  for (std::size_t at = 0; at < put.size(); ++at) {
    const auto byte = static_cast<std::uint8_t>(put[at]);
    if (byte == '\r' && at + 1 < put.size() && put[at + 1] == '\n') continue;
    if (utf8 && byte >= 0x80) {
      text += torvik::Cp437Utf8(byte);
    } else {
      text.push_back(put[at]);
    }
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const VtStyle style = data[0] % 4 == 0   ? VtStyle::Plain
                        : data[0] % 4 == 1 ? VtStyle::Utf8Terminal
                        : data[0] % 4 == 2 ? VtStyle::ByteTerminal
                                           : VtStyle::PlainUtf8;
  const bool plain = style == VtStyle::Plain || style == VtStyle::PlainUtf8;
  Size terminalSize = kSizes[(data[0] / 4) % std::size(kSizes)];
  torvik::VtScreen vt(style);
  vt.SetTerminalSize(terminalSize.columns, terminalSize.rows);
  torvik::ScreenModel same;
  torvik::fuzz::ConsoleOps ops(data + 1, size - 1);
  std::string put;
  std::string out;
  const bool utf8 = style == VtStyle::Utf8Terminal;
  torvik::fuzz::VirtualTerminal terminal(utf8, terminalSize.columns, terminalSize.rows);
  // What plain output must be: the bytes put, the console's own BEL, BS, LF
  // and CR as they are, every other control byte and DEL as "?".
  auto record = [&](std::uint8_t byte) {
    const bool masked = (byte < 0x20 || byte == 0x7F) && byte != 0x07 && byte != 0x08 && byte != 0x0A && byte != 0x0D;
    put.push_back(masked ? '?' : static_cast<char>(byte));
  };
  // A stream knows no size: on a terminal of another one, or one resized
  // under it, it is held only to its bytes.
  bool streamAligned = terminalSize.columns == torvik::kScreenColumns && terminalSize.rows == torvik::kScreenRows;
  const auto terminalFollows = [&] { return vt.OwnsScreen() || streamAligned; };
  while (ops.Next(record, vt, same)) {
    if (ops.Special() && ops.SpecialByte() % 4 == 0) {
      const Size next = kSizes[(ops.SpecialByte() / 4) % std::size(kSizes)];
      // A terminal told the size it has is not resized: the mirror paints nothing then.
      if (next.columns != terminalSize.columns || next.rows != terminalSize.rows) {
        terminalSize = next;
        if (!vt.OwnsScreen()) streamAligned = false;
        if (!plain) terminal.Resize(terminalSize.columns, terminalSize.rows);
        vt.SetTerminalSize(terminalSize.columns, terminalSize.rows);
      }
    }
    if (ops.Special()) vt.PlaceCursor();  // what a flush before a wait does
    const torvik::ScreenModel& model = vt.Model();
    FUZZ_CHECK(model.Window() == same.Window());
    FUZZ_CHECK(model.CursorColumn() == same.CursorColumn() && model.CursorRow() == same.CursorRow());
    FUZZ_CHECK(model.Attribute() == same.Attribute());
    if (!plain) {
      // The mirror never leaves a wrap to a terminal whose width it keeps to.
      terminal.SetStrictWrap(vt.OwnsScreen() || terminalSize.columns >= torvik::kScreenColumns);
      CheckTerminalOutput(vt.Output(), utf8, terminalSize);
      terminal.Feed(vt.Output());
    }
    if (ops.Special()) {
      // All 2000 cells at every step would be slow.
      SameCells(model, same);
      if (!plain && terminalFollows()) TerminalShowsModel(terminal, vt, utf8);
    }
    out += vt.Output();
    vt.Output().clear();
  }
  SameCells(vt.Model(), same);
  vt.Finish();
  if (!plain) {
    CheckTerminalOutput(vt.Output(), utf8, terminalSize);
    terminal.Feed(vt.Output());
    FUZZ_CHECK(terminal.WholeScreenScrolls());  // the scroll region is given back
  }
  out += vt.Output();
  if (plain) FUZZ_CHECK(out == PlainText(put, style == VtStyle::PlainUtf8));
  return 0;
}
