// avatar_encoder.cpp - attribute changes as AVATAR ^V ^A and ^V ^B codes.
#include "door/avatar_encoder.h"

namespace torvik {
namespace {

constexpr std::uint8_t kBlinkBit = 0x80;

}  // namespace

PString AvatarColourSequence(std::uint8_t oldAttr, std::uint8_t newAttr) {
  PString sequence;
  if (oldAttr == newAttr) return sequence;
  std::uint8_t withoutBlink = newAttr & static_cast<std::uint8_t>(~kBlinkBit);
  if (withoutBlink != oldAttr) {
    sequence.push_back(kAvatarLeadIn);
    sequence.push_back(kAvatarSetAttribute);
    sequence.push_back(static_cast<char>(withoutBlink));
  }
  if ((newAttr & kBlinkBit) != 0) {
    sequence.push_back(kAvatarLeadIn);
    sequence.push_back(kAvatarBlinkOn);
  }
  return sequence;
}

}  // namespace torvik
