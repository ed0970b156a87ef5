// screen_text.cpp - ANSI and AVATAR sequences dropped from a screen stream.
#include "programs/modemsim/screen_text.h"

#include "door/ansi_encoder.h"
#include "door/avatar_encoder.h"

namespace torvik::modemsim {
namespace {

// A byte-at-a-time state machine that copies text through and swallows ANSI and AVATAR sequences.
// Its state and the count of arguments still due outlive each call, so blocks must be fed in the
// order they came, and one object serves one stream. Output is appended, so whoever wants only the
// new text must empty the string first.
constexpr std::uint8_t kCsiIntroducer = '[';
// ECMA-48: a control sequence ends with a byte from 0x40 to 0x7E.
constexpr std::uint8_t kFinalLow = 0x40;
constexpr std::uint8_t kFinalHigh = 0x7E;

}  // namespace

void ScreenText::Feed(std::span<const std::uint8_t> bytes, std::string& text) {
  for (std::uint8_t byte : bytes) {
    switch (state_) {
      case State::kText:
        if (byte == kEscape) {
          state_ = State::kEscape;
        } else if (byte == kAvatarLeadIn) {
          state_ = State::kAvatar;
        } else if (byte != kAvatarClearScreen) {
          text.push_back(static_cast<char>(byte));
        }
        break;
      case State::kEscape:
        state_ = byte == kCsiIntroducer ? State::kCsi : State::kText;
        break;
      case State::kCsi:
        if (byte >= kFinalLow && byte <= kFinalHigh) state_ = State::kText;
        break;
      case State::kAvatar:
        argumentsLeft_ = byte == kAvatarSetAttribute ? 1 : byte == kAvatarGoto ? 2 : 0;
        state_ = argumentsLeft_ > 0 ? State::kAvatarArguments : State::kText;
        break;
      case State::kAvatarArguments:
        // Arguments are counted, not looked at, so one equal to the escape byte starts no
        // sequence.
        if (--argumentsLeft_ == 0) state_ = State::kText;
        break;
    }
  }
}

}  // namespace torvik::modemsim
