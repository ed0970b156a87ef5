// stoppable_console.h - a console that ends the program's output at a signal.
//
// It forwards every call to the console it wraps. Before each byte it shows it
// looks at the signal flag (signals.h), and when SIGINT, SIGTERM or SIGHUP has
// come it throws OutputStopped, so that a long screen stops at once and the
// program unwinds: the terminal console's destructor then puts the terminal
// back as it found it.
#pragma once

#include <cstdint>

#include "platform/console/console.h"

namespace torvik {

struct OutputStopped {
  int signal = 0;
};

class StoppableConsole final : public Console {
 public:
  explicit StoppableConsole(Console& inner) : inner_(inner) {}

  void Put(std::uint8_t byte) override;
  void PutGlyph(std::uint8_t byte) override;
  void SetAttribute(std::uint8_t attribute) override { inner_.SetAttribute(attribute); }
  std::uint8_t Attribute() const override { return inner_.Attribute(); }
  void ClearWindow() override { inner_.ClearWindow(); }
  void SetWindow(const TextWindow& window) override { inner_.SetWindow(window); }
  TextWindow Window() const override { return inner_.Window(); }
  int CursorColumn() const override { return inner_.CursorColumn(); }
  int CursorRow() const override { return inner_.CursorRow(); }
  void MoveCursor(int column, int row) override { inner_.MoveCursor(column, row); }
  bool KeyWaiting() override { return inner_.KeyWaiting(); }
  std::uint8_t ReadKeyByte() override { return inner_.ReadKeyByte(); }
  int KeyboardDescriptor() const override { return inner_.KeyboardDescriptor(); }
  void Flush() override { inner_.Flush(); }
  bool KeyboardEnded() const override { return inner_.KeyboardEnded(); }
  bool PlainOutput() const override { return inner_.PlainOutput(); }

 private:
  Console& inner_;
};

}  // namespace torvik
