// vt_encoder.cpp - PC attributes as SGR, and the cursor, region and erase sequences.
#include "platform/console/vt_encoder.h"

namespace torvik {
namespace {

constexpr std::uint8_t kForegroundMask = 0x07;
constexpr std::uint8_t kBrightBit = 0x08;
constexpr int kBackgroundShift = 4;
// Three bits only: bit 7 of the attribute is blink, not a bright background.
constexpr std::uint8_t kBackgroundMask = 0x07;
constexpr std::uint8_t kBlinkBit = 0x80;

constexpr int kSgrForeground = 30;
constexpr int kSgrBrightForeground = 90;
constexpr int kSgrBackground = 40;
constexpr int kSgrBlink = 5;

// The count goes out unchecked, and terminals take 0 as 1, so a caller with nothing to move or
// erase must not call.
std::string Csi(int count, char final) {
  std::string out{kEscape, '['};
  out += std::to_string(count);
  out += final;
  return out;
}

}  // namespace

// Bits 0 and 2 trade places and bit 1 stays: 1 (blue) gives 4, 3 (cyan) gives 6. Bits above 2 are
// dropped.
int AnsiColourOf(int pcColour) {
  // The PC counts blue-green-red from bit 0, ANSI red-green-blue.
  return ((pcColour & 1) << 2) | (pcColour & 2) | ((pcColour & 4) >> 2);
}

// 0x9E gives ESC [ 0;5;93;44 m: blink, bright yellow on blue. The leading 0 clears a blink left by
// the attribute before.
std::string SgrOfAttribute(std::uint8_t attribute) {
  std::string out{kEscape, '[', '0', ';'};
  if ((attribute & kBlinkBit) != 0) {
    out += std::to_string(kSgrBlink);
    out += ';';
  }
  int base = (attribute & kBrightBit) != 0 ? kSgrBrightForeground : kSgrForeground;
  out += std::to_string(base + AnsiColourOf(attribute & kForegroundMask));
  out += ';';
  // After the shift blink sits in bit 3, and the mask drops it: 0x9E gives 9, then 1.
  out += std::to_string(kSgrBackground + AnsiColourOf((attribute >> kBackgroundShift) & kBackgroundMask));
  out += 'm';
  return out;
}

// The sequence wants the row first, the reverse of the parameters.
std::string CursorTo(int column, int row) {
  std::string out{kEscape, '['};
  out += std::to_string(row);
  out += ';';
  out += std::to_string(column);
  out += 'H';
  return out;
}

// Both rows are inclusive, and the cursor goes home, so a caller's tracked position must be reset.
std::string ScrollRegion(int top, int bottom) {
  std::string out{kEscape, '['};
  out += std::to_string(top);
  out += ';';
  out += std::to_string(bottom);
  out += 'r';
  return out;
}

std::string EraseCharacters(int count) { return Csi(count, 'X'); }
std::string CursorForward(int count) { return Csi(count, 'C'); }
std::string CursorBack(int count) { return Csi(count, 'D'); }
std::string CursorUp(int count) { return Csi(count, 'A'); }

}  // namespace torvik
