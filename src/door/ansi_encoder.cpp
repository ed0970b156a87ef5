// ansi_encoder.cpp - attribute changes as ANSI SGR sequences, and ANSI's clear screen.
#include "door/ansi_encoder.h"

#include "support/ascii.h"

namespace torvik {
namespace {

constexpr std::uint8_t kBlinkBit = 0x80;
constexpr std::uint8_t kBrightBit = 0x08;
constexpr std::uint8_t kColourBits = 0x07;
constexpr int kBackgroundShift = 4;

constexpr char kControlIntroducer = '[';
constexpr char kSeparator = ';';
constexpr char kSelectGraphicRendition = 'm';
constexpr char kResetAttributes = '0';
constexpr char kBold = '1';
constexpr char kBlink = '5';
constexpr char kForegroundLead = '3';
constexpr char kBackgroundLead = '4';

// The PC's colour bits are blue, green, red from bit 0; ANSI counts red,
// green, blue: the same three bits in reverse order.
char AnsiDigit(std::uint8_t colour) {
  static constexpr char kDigits[8] = {'0', '4', '2', '6', '1', '5', '3', '7'};
  return kDigits[colour & kColourBits];
}

// Joins the elements with ";" as they come into text; Close() ends the last
// with "m". Written in place: a PString is 256 bytes to clear and to copy.
class SequenceBuilder {
 public:
  explicit SequenceBuilder(PString& text) : text_(text) {
    text_.push_back(kEscape);
    text_.push_back(kControlIntroducer);
  }
  void Element(char a) { Element(a, 0); }
  void Element(char a, char b) {
    if (elements_++ != 0) text_.push_back(kSeparator);
    text_.push_back(a);
    if (b != 0) text_.push_back(b);
  }
  void Close() { text_.push_back(kSelectGraphicRendition); }

 private:
  PString& text_;
  int elements_ = 0;
};

}  // namespace

PString AnsiClearScreen() { return PString("\x1b[2J"); }

PString AnsiColourSequence(std::uint8_t oldAttr, std::uint8_t newAttr) {
  PString text;
  if (oldAttr == newAttr) return text;
  SequenceBuilder sequence(text);
  std::uint8_t old = oldAttr;
  if ((old & ~newAttr & (kBlinkBit | kBrightBit)) != 0) {
    sequence.Element(kResetAttributes);
    old = static_cast<std::uint8_t>(old & ~(kBlinkBit | kBrightBit));
  }
  if ((newAttr & kBrightBit) != 0 && (old & kBrightBit) == 0) sequence.Element(kBold);
  if ((newAttr & kBlinkBit) != 0 && (old & kBlinkBit) == 0) sequence.Element(kBlink);
  std::uint8_t newForeground = newAttr & kColourBits;
  std::uint8_t oldForeground = old & kColourBits;
  if (newForeground != 0 || oldForeground != 0) sequence.Element(kForegroundLead, AnsiDigit(newForeground));
  std::uint8_t newBackground = (newAttr >> kBackgroundShift) & kColourBits;
  std::uint8_t oldBackground = (old >> kBackgroundShift) & kColourBits;
  if (newBackground != 0 || oldBackground != 0) sequence.Element(kBackgroundLead, AnsiDigit(newBackground));
  sequence.Close();
  return text;
}

}  // namespace torvik
