// terminal_console.h - the PC console on the sysop's real terminal.
//
// When standard output is a terminal, a screen model is mirrored on it with
// VT sequences (vt_screen.h): glyphs of code page 437 in UTF-8 when the
// locale's character set is UTF-8, bytes (control-range ones as look-alikes)
// otherwise. When it is not a terminal, the bytes that Put gets go out as
// plain text and nothing else does: lines end in LF, control bytes that the
// console does not act on are "?", and the code page's bytes 0x80-0xFF are
// their glyphs in UTF-8 when the locale's character set is UTF-8, else the
// bytes themselves (vt_screen.h).
//
// Keys are read only when asked for (readKeys) and standard input is a
// terminal: it is then in raw mode for the console's life (raw_keyboard.h) and
// its bytes are decoded into PC keys (key_decoder.h). Otherwise no key is ever
// waiting and the terminal's modes are never touched, and the keyboard counts
// as ended (KeyboardEnded), as it does once its terminal hangs up.
//
// On a terminal the model is laid out to fit its size (vt_screen.h), asked at
// the start and again after each SIGWINCH: the handler only sets a flag, and
// the console repaints for the new size at its next flush or keyboard poll.
//
// Output is collected and written in blocks: when Flush() is called (the
// waiter does before it sleeps), when much has gathered, and at the end. The
// destructor leaves the terminal as it was found apart from the text shown;
// a signal that ends the program reaches it by unwinding (signals.h).
#pragma once

#include <unistd.h>

#include <cstdint>
#include <memory>
#include <string>

#include "platform/console/console.h"
#include "platform/console/key_decoder.h"
#include "platform/console/raw_keyboard.h"
#include "platform/console/screen_model.h"
#include "platform/console/terminal_size.h"
#include "platform/console/vt_screen.h"

namespace torvik {

enum class TerminalCharset { FromLocale, Utf8, EightBit };

struct TerminalOptions {
  bool readKeys = false;
  // The descriptors to use; tests hand in a pty or a pipe.
  int inputFd = STDIN_FILENO;
  int outputFd = STDOUT_FILENO;
  TerminalCharset charset = TerminalCharset::FromLocale;
};

class TerminalConsole final : public Console {
 public:
  explicit TerminalConsole(TerminalOptions options);
  ~TerminalConsole() override;
  TerminalConsole(const TerminalConsole&) = delete;
  TerminalConsole& operator=(const TerminalConsole&) = delete;

  void Put(std::uint8_t byte) override;
  void PutGlyph(std::uint8_t byte) override;
  void PutText(std::string_view text) override;  // the text whole, then one look at the output's size
  void SetAttribute(std::uint8_t attribute) override { screen_.SetAttribute(attribute); }
  std::uint8_t Attribute() const override { return screen_.Attribute(); }
  void ClearWindow() override;
  void SetWindow(const TextWindow& window) override;
  TextWindow Window() const override { return screen_.Window(); }
  int CursorColumn() const override { return screen_.CursorColumn(); }
  int CursorRow() const override { return screen_.CursorRow(); }
  void MoveCursor(int column, int row) override;
  bool KeyWaiting() override;
  std::uint8_t ReadKeyByte() override;
  int KeyboardDescriptor() const override;
  int MillisecondsToHeldKey() const override;
  void Flush() override;
  // With no terminal to read keys from, or once it has hung up.
  bool KeyboardEnded() const override;
  bool PlainOutput() const override { return !outputIsTerminal_; }

  bool ReadsKeys() const { return keyboard_ != nullptr; }
  const ScreenModel& Model() const { return screen_.Model(); }

 private:
  void ReadKeyboard();
  // The terminal's size asked again after a SIGWINCH.
  void FollowResize();
  void WriteOutIfLarge();
  void WriteOut();

  TerminalOptions options_;
  bool utf8_;
  bool outputIsTerminal_;
  VtScreen screen_;
  std::unique_ptr<ResizeWatch> resizeWatch_;
  std::unique_ptr<RawKeyboard> keyboard_;
  KeyDecoder decoder_;
  bool keyboardLost_ = false;
};

// Whether the character set of the user's locale (LC_ALL, LC_CTYPE, LANG) is
// UTF-8. The process's own locale is left as it is.
bool LocaleIsUtf8();

}  // namespace torvik
