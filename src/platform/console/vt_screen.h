// vt_screen.h - the PC console as bytes for a real terminal: a screen model
// whose every change is mirrored as VT output, collected in a buffer.
//
// No I/O: the owner (TerminalConsole) sends Output() to the terminal. Every
// byte of a file or a caller reaches the terminal as a glyph (cp437.h), never
// as a control of its own; the only controls sent are the ones made here.
//
// Two ways of following the model, as a PC program would expect them:
// - Stream (from the start): the terminal's cursor position and size are
//   unknown, so output goes out relative to wherever its cursor is: glyphs,
//   CR, LF (IND where the column must stay), BS, and an explicit CR LF where
//   the model wraps at column 80, so a wider terminal wraps like the PC.
//   A viewer that only writes bytes never leaves this way.
// - Screen (after the first clear, window or cursor move): the model owns the
//   terminal's top-left 80x25 cells and is mirrored with absolute positions;
//   the terminal is cleared and the model painted once on the switch. A full-
//   width window scrolls as a DECSTBM scroll region, any other window by
//   repainting its rows.
// The terminal is never left to wrap by itself: a glyph in column 80 leaves
// its cursor there (VT deferred wrap), and the next output first moves it.
//
// A terminal of another size than 80x25 (SetTerminalSize) gets the model laid
// out to fit it in screen mode: row 25, where the verifier keeps its status
// line, on the terminal's last row, and rows 1-24 in the rows above it. On a
// taller terminal all 24 sit directly above row 25 (the terminal's top rows
// stay blank); on a shorter one as many as fit are shown, and the view follows
// the cursor as a terminal scrolls: the top rows go out of sight once the
// cursor is below the view, and come back when it returns to them. Columns
// past a narrower terminal's right edge are not drawn. A new size repaints
// the whole terminal. Stream mode knows no size: its output is relative.
//
// In the plain styles (standard output is no terminal) Put's bytes are
// collected as text and nothing else ever is: no sequence, no position. Only
// the control bytes that the console does not act on (all but BEL, BS, LF and
// CR) and DEL go out as "?", so a file's ESC cannot act on a terminal that the
// plain output is piped to. A CR LF goes out as the LF that ends a Linux line
// (a CR is held until the next byte shows it is none, or Finish); a lone CR
// stays. The code page's bytes 0x80-0xFF go out as they are (Plain) or as
// their glyphs in UTF-8 (PlainUtf8, for a UTF-8 locale). PutGlyph's control
// bytes, those four too, all go out as "?".
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/console/console.h"
#include "platform/console/screen_model.h"

namespace torvik {

enum class VtStyle {
  Utf8Terminal,  // glyphs in UTF-8
  ByteTerminal,  // glyphs as bytes, control-range bytes as ASCII look-alikes
  Plain,         // no terminal: Put's bytes, control bytes not acted on as "?"
  PlainUtf8,     // no terminal, a UTF-8 locale: as Plain, with 0x80-0xFF as UTF-8 glyphs
};

class VtScreen final : public Console, private ScreenModel::Observer {
 public:
  explicit VtScreen(VtStyle style);
  VtScreen(const VtScreen&) = delete;
  VtScreen& operator=(const VtScreen&) = delete;

  void Put(std::uint8_t byte) override;
  void PutGlyph(std::uint8_t byte) override;
  void PutText(std::string_view text) override;
  void SetAttribute(std::uint8_t attribute) override { model_.SetAttribute(attribute); }
  std::uint8_t Attribute() const override { return model_.Attribute(); }
  void ClearWindow() override;
  void SetWindow(const TextWindow& window) override;
  TextWindow Window() const override { return model_.Window(); }
  int CursorColumn() const override { return model_.CursorColumn(); }
  int CursorRow() const override { return model_.CursorRow(); }
  void MoveCursor(int column, int row) override;
  bool KeyWaiting() override { return model_.KeyWaiting(); }
  std::uint8_t ReadKeyByte() override { return model_.ReadKeyByte(); }

  // Brings the terminal's cursor to the model's (before output goes out for a wait).
  void PlaceCursor();
  // The terminal's size in cells (80x25 until told); a size of fewer than 2
  // rows or 1 column counts as unknown, and so as 80x25.
  void SetTerminalSize(int columns, int rows);
  // Leaves the terminal as it was found apart from the text shown: colours
  // reset, scroll region reset, cursor shown on a fresh line below the output.
  void Finish();

  // The bytes made so far and not yet taken by the owner.
  std::string& Output() { return out_; }
  ScreenModel& Model() { return model_; }
  const ScreenModel& Model() const { return model_; }
  bool OwnsScreen() const { return screenMode_; }
  // The terminal row that shows a model row in screen mode; 0 when it is out of sight.
  int TerminalRow(int row) const;

 private:
  void Glyph(int column, int row, const Cell& cell) override;
  void Glyphs(int column, int row, std::span<const Cell> cells) override;
  void Scrolled(const TextWindow& window, std::uint8_t attribute) override;
  void Cleared(const TextWindow& window, std::uint8_t attribute) override;
  void Bell() override;

  bool IsTerminal() const { return style_ != VtStyle::Plain && style_ != VtStyle::PlainUtf8; }
  void AppendPlain(std::uint8_t byte);
  void AppendPlainRun(std::string_view run);  // glyphs of one row: no BEL, BS, LF or CR
  void TakeScreen(bool paint);
  // How many of rows 1-24 are in sight, the terminal row of the first of them, and the last.
  int ViewRows() const { return std::min(kScreenRows - 1, termRows_ - 1); }
  int ViewTop() const { return termRows_ - ViewRows(); }
  int LastShown() const { return firstShown_ + ViewRows() - 1; }
  // Brings a row of 1-24 into sight, moving the view as little as it can.
  void Follow(int row);
  void ShowFrom(int first);
  void SetScrollRegion(int top, int bottom);
  void MoveTo(int column, int row);
  void MoveRelative(int column, int row);
  void SetColours(std::uint8_t attribute);
  void AppendGlyph(std::uint8_t character);
  void PaintRows(int top, int bottom, int left, int right);
  int LowestUsedRow() const;

  VtStyle style_;
  ScreenModel model_;
  std::string out_;
  bool screenMode_ = false;
  // Where the terminal's cursor is. Column 81 stands for "just past column
  // 80": at 80 with a wrap pending, or at 81 on a wider terminal. In screen
  // mode the row is the terminal's; in stream mode it counts in model rows
  // from where output began and moves up as the model scrolls, so a
  // difference of rows is a number of line feeds.
  int termColumn_ = 1;
  int termRow_ = 1;
  std::optional<std::uint8_t> colours_;  // the attribute the terminal shows, if known
  bool coloursSent_ = false;
  std::optional<TextWindow> scrollRegion_;  // terminal rows only; left/right unused
  int termColumns_ = kScreenColumns;
  int termRows_ = kScreenRows;
  int firstShown_ = 1;       // the model row on the view's top row
  bool returnHeld_ = false;  // plain: a CR not yet known to end a line
};

}  // namespace torvik
