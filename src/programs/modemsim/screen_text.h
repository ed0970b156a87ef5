// screen_text.h - what a caller's terminal shows, as plain text, from the
// bytes it receives in ANSI, AVATAR or plain text.
//
// Pure: bytes in, their text appended to a string. Colour and cursor
// sequences are dropped whole (ANSI: ESC [ parameters and a final byte, and
// two-byte ESC sequences; AVATAR: ^V with its command and arguments, ^L);
// every other byte, line ends and backspaces included, is kept as it came. A
// sequence split between two blocks is taken up where it stopped.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace torvik::modemsim {

class ScreenText {
 public:
  void Feed(std::span<const std::uint8_t> bytes, std::string& text);

 private:
  enum class State : std::uint8_t { kText, kEscape, kCsi, kAvatar, kAvatarArguments };
  State state_ = State::kText;
  unsigned argumentsLeft_ = 0;
};

}  // namespace torvik::modemsim
