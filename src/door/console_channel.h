// console_channel.h - the channel on the local text console and keyboard.
//
// Output goes to the Console as it stands (its window, cursor and attribute);
// keys come from its keyboard, the 0-then-scan-code form included. Nothing
// here writes a control sequence: the console decides how a byte is shown.
#pragma once

#include <cstdint>

#include "door/channel.h"

namespace torvik {

class ConsoleChannel : public Channel {
 public:
  explicit ConsoleChannel(DoorServices& services) : Channel(services) {}

  bool KeyAvailable() override;  // the hooks, then: a key is waiting at the keyboard
  std::uint8_t ReadKey() override;
  void ClearScreen() override;  // clears the console's window in its attribute
  void SetColour(std::uint8_t a) override;
  void WriteChar(std::uint8_t ch) override;      // Console::Put
  void WriteRun(std::string_view run) override;  // Console::PutText
  void WriteGlyph(std::uint8_t ch) override;     // Console::PutGlyph
};

}  // namespace torvik
