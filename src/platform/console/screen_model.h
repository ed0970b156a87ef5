// screen_model.h - the PC text console in memory: 80x25 cells of (character,
// attribute), a window, a cursor, the current attribute and a queue of keys.
//
// It is the console that unit tests read back, and the state that the real
// terminal console mirrors. Keys are queued by the test (PushKeys) or by the
// terminal's key decoder.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <string_view>

#include "platform/console/console.h"

namespace torvik {

struct Cell {
  std::uint8_t character = ' ';
  std::uint8_t attribute = 0x07;
  friend bool operator==(const Cell&, const Cell&) = default;
};

class ScreenModel : public Console {
 public:
  ScreenModel();

  void Put(std::uint8_t byte) override;
  void PutGlyph(std::uint8_t byte) override;
  // Put() for as many bytes of text as are glyphs (no BEL, BS, LF or CR) and
  // land left of the window's right edge, so that none wraps: one step, one
  // notice (Glyphs). Returns how many it took; 0 leaves the first to Put().
  std::size_t PutRowRun(std::string_view text);
  void SetAttribute(std::uint8_t attribute) override { attribute_ = attribute; }
  std::uint8_t Attribute() const override { return attribute_; }
  void ClearWindow() override;
  void SetWindow(const TextWindow& window) override;
  TextWindow Window() const override { return window_; }
  int CursorColumn() const override { return column_; }
  int CursorRow() const override { return row_; }
  void MoveCursor(int column, int row) override;
  bool KeyWaiting() override { return !keys_.empty(); }
  std::uint8_t ReadKeyByte() override;
  bool KeyboardEnded() const override { return keyboardEnded_ && keys_.empty(); }

  // What tests and the terminal mirror read.
  const Cell& At(int column, int row) const { return cells_[Index(column, row)]; }
  std::string RowText(int row) const;  // the 80 characters of a row
  int Bells() const { return bells_; }

  // Keys as the keyboard would deliver them (0 then scan code for special keys).
  void PushKeys(std::string_view bytes);
  void PushKey(std::uint8_t byte) { keys_.push_back(byte); }
  std::size_t KeysQueued() const { return keys_.size(); }
  // The keyboard ends once the keys queued so far have been read.
  void EndKeyboard() { keyboardEnded_ = true; }

  // Observers for a mirror: each is told what changed, after the model changed.
  class Observer {
   public:
    virtual ~Observer() = default;
    virtual void Glyph(int column, int row, const Cell& cell) = 0;  // one cell written
    // Cells written side by side on a row, from column on, in one attribute.
    virtual void Glyphs(int column, int row, std::span<const Cell> cells) {
      for (const Cell& cell : cells) Glyph(column++, row, cell);
    }
    virtual void Scrolled(const TextWindow& window, std::uint8_t attribute) = 0;  // window scrolled up one row
    virtual void Cleared(const TextWindow& window, std::uint8_t attribute) = 0;
    virtual void Bell() = 0;
  };
  void SetObserver(Observer* observer) { observer_ = observer; }

 private:
  static std::size_t Index(int column, int row) {
    return static_cast<std::size_t>((row - 1) * kScreenColumns + (column - 1));
  }
  void LineFeed();

  std::array<Cell, kScreenColumns * kScreenRows> cells_{};
  TextWindow window_{};
  int column_ = 1;
  int row_ = 1;
  std::uint8_t attribute_ = 0x07;
  int bells_ = 0;
  std::deque<std::uint8_t> keys_;
  bool keyboardEnded_ = false;
  Observer* observer_ = nullptr;
};

}  // namespace torvik
