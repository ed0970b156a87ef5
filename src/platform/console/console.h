// console.h - the PC text console: an 80x25 screen of cells, a text window, a
// cursor and a current attribute, and a keyboard.
//
// Coordinates are absolute screen positions, columns 1..80 and rows 1..25.
// Put() shows one byte at the cursor in the current attribute: BEL sounds the
// bell, BS moves one column left (not past the window's left edge), LF moves
// one row down and CR to the window's first column (LF at the window's last row
// scrolls the window up one row, the new row blank in the current attribute);
// every other byte is shown as its glyph and the cursor advances, wrapping to
// the next row of the window past its right edge. PutGlyph() shows every
// byte as its glyph, those four too: text that came from a record, a list or
// a file is drawn, never obeyed (a name's CR does not send the cursor back
// over what was shown). Nothing a byte holds is ever passed to a real
// terminal as a control sequence of its own.
//
// Keys: KeyWaiting() never blocks; ReadKeyByte() is called only after it said
// yes and gives the key's character code, or 0 and then (on the next call) the
// PC scan code for a key that has none (left arrow: 0, 0x4B).
//
// Implementations: ScreenModel (in memory, what tests look at) and
// TerminalConsole (the model mirrored on a real terminal, or plain bytes on
// standard output when there is none).
#pragma once

#include <cstdint>
#include <string_view>

#include "support/ascii.h"

namespace torvik {

inline constexpr int kScreenColumns = 80;
inline constexpr int kScreenRows = 25;

struct TextWindow {
  int left = 1;
  int top = 1;
  int right = kScreenColumns;
  int bottom = kScreenRows;
  friend bool operator==(const TextWindow&, const TextWindow&) = default;
};

class Console {
 public:
  virtual ~Console() = default;

  virtual void Put(std::uint8_t byte) = 0;
  // The byte's glyph at the cursor, whatever the byte; the cursor advances.
  virtual void PutGlyph(std::uint8_t byte) = 0;
  // Put() for every byte; a console may take the text in one piece.
  virtual void PutText(std::string_view text) {
    for (char c : text) Put(static_cast<std::uint8_t>(c));
  }
  void PutGlyphs(std::string_view text) {
    for (char c : text) PutGlyph(static_cast<std::uint8_t>(c));
  }
  // Put(), then CR LF.
  void PutLine(std::string_view text) {
    PutText(text);
    Put(kCarriageReturn);
    Put(kLineFeed);
  }
  // PutGlyph() for every byte of a line that holds outside text, then CR LF.
  void PutGlyphLine(std::string_view text) {
    PutGlyphs(text);
    Put(kCarriageReturn);
    Put(kLineFeed);
  }

  virtual void SetAttribute(std::uint8_t attribute) = 0;
  virtual std::uint8_t Attribute() const = 0;

  // Fills the window with blanks in the current attribute; cursor to its top left.
  virtual void ClearWindow() = 0;
  // Absolute, inclusive bounds; a window outside the screen is ignored. The
  // cursor moves to the new window's top left.
  virtual void SetWindow(const TextWindow& window) = 0;
  virtual TextWindow Window() const = 0;

  virtual int CursorColumn() const = 0;
  virtual int CursorRow() const = 0;
  // Absolute position, clamped into the window.
  virtual void MoveCursor(int column, int row) = 0;

  virtual bool KeyWaiting() = 0;
  virtual std::uint8_t ReadKeyByte() = 0;

  // A descriptor that poll() can watch for keys, or -1 when keys do not come
  // from a descriptor (no keyboard, or an in-memory model).
  virtual int KeyboardDescriptor() const { return -1; }
  // Milliseconds until a key held back for the rest of a sequence (a lone
  // Esc) is settled, or -1 when none is held: a sleep must end by then.
  virtual int MillisecondsToHeldKey() const { return -1; }
  // Pushes out whatever output is buffered for a real terminal.
  virtual void Flush() {}

  // No key is waiting and none will ever come: the keyboard reached end of
  // file or hung up, or there is no keyboard to read.
  virtual bool KeyboardEnded() const { return false; }
  // The output is a plain byte stream (a pipe or a file, no terminal): windows
  // and cursor moves mean nothing there, so text drawn at a fixed place of the
  // screen, such as a status line, would only be noise in it.
  virtual bool PlainOutput() const { return false; }
};

}  // namespace torvik
