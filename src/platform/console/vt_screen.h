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
  // Leaves the terminal as it was found apart from the text shown: colours
  // reset, scroll region reset, cursor shown on a fresh line below the output.
  void Finish();

  // The bytes made so far and not yet taken by the owner.
  std::string& Output() { return out_; }
  ScreenModel& Model() { return model_; }
  const ScreenModel& Model() const { return model_; }
  bool OwnsScreen() const { return screenMode_; }

 private:
  void Glyph(int column, int row, const Cell& cell) override;
  void Scrolled(const TextWindow& window, std::uint8_t attribute) override;
  void Cleared(const TextWindow& window, std::uint8_t attribute) override;
  void Bell() override;

  bool IsTerminal() const { return style_ != VtStyle::Plain && style_ != VtStyle::PlainUtf8; }
  void AppendPlain(std::uint8_t byte);
  void TakeScreen(bool paint);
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
  // Where the terminal's cursor is, in model cells. Column 81 stands for "just
  // past column 80": at 80 with a wrap pending, or at 81 on a wider terminal.
  // In stream mode the row counts from where output began and moves up as the
  // model scrolls, so a difference of rows is a number of line feeds.
  int termColumn_ = 1;
  int termRow_ = 1;
  std::optional<std::uint8_t> colours_;  // the attribute the terminal shows, if known
  bool coloursSent_ = false;
  std::optional<TextWindow> scrollRegion_;  // rows only; left/right unused
  bool returnHeld_ = false;                 // plain: a CR not yet known to end a line
};

}  // namespace torvik
