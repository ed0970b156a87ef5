// console_channel.cpp - the channel's operations on the local console and keyboard.
#include "door/console_channel.h"

namespace torvik {

// Forwards each channel operation to the console in services_; key, clear and colour calls run the
// base Channel's part first, so its hooks precede the console's action.
bool ConsoleChannel::KeyAvailable() {
  Channel::KeyAvailable();
  return services_.console.KeyWaiting();
}

std::uint8_t ConsoleChannel::ReadKey() {
  Channel::ReadKey();
  return services_.console.ReadKeyByte();
}

void ConsoleChannel::ClearScreen() {
  Channel::ClearScreen();
  services_.console.ClearWindow();
}

void ConsoleChannel::SetColour(std::uint8_t a) {
  Channel::SetColour(a);
  services_.console.SetAttribute(a);
}

// No base call, so no hooks run per character; callers such as ReadLine run them once before
// drawing.
void ConsoleChannel::WriteChar(std::uint8_t ch) { services_.console.Put(ch); }

void ConsoleChannel::WriteRun(std::string_view run) { services_.console.PutText(run); }

void ConsoleChannel::WriteGlyph(std::uint8_t ch) { services_.console.PutGlyph(ch); }

}  // namespace torvik
