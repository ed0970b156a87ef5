// door_channel.cpp - both sides at once, and Enter for a keyboard that ended.
#include "door/door_channel.h"

#include "platform/console/console.h"
#include "support/ascii.h"

namespace torvik {

DoorChannel::DoorChannel(DoorServices& services) : Channel(services), Local(services), Remote(services) {
  // A stalled line must not silence the door's hooks: the carrier watch and
  // the time limit are what end a run whose caller stopped reading.
  Remote.SetRoomWait(MemberIdleHook<&Channel::RunIdleHooks>(static_cast<Channel&>(*this)));
}

DoorChannel::~DoorChannel() {
  try {
    DoorChannel::Done();
  } catch (...) {
  }
}

bool DoorChannel::Init(std::uint16_t port, bool keepLine, std::uint32_t lineRate, std::uint8_t emulation) {
  return Remote.Init(port, keepLine, lineRate, emulation);
}

void DoorChannel::Done() {
  Channel::Done();
  Local.Done();
  Remote.Done();
}

bool DoorChannel::NoKeyCanCome() const { return Remote.Port == kNoRemotePort && services_.console.KeyboardEnded(); }

bool DoorChannel::KeyAvailable() {
  Channel::KeyAvailable();
  return Local.KeyAvailable() || Remote.KeyAvailable() || NoKeyCanCome();
}

std::uint8_t DoorChannel::ReadKey() {
  Channel::ReadKey();
  if (Local.KeyAvailable()) return Local.ReadKey();
  if (NoKeyCanCome()) return kCarriageReturn;  // Enter
  return Remote.ReadKey();
}

void DoorChannel::ClearScreen() {
  Channel::ClearScreen();
  Local.ClearScreen();
  Remote.ClearScreen();
}

void DoorChannel::SetColour(std::uint8_t a) {
  Channel::SetColour(a);
  Local.SetColour(a);
  Remote.SetColour(a);
}

void DoorChannel::WriteChar(std::uint8_t ch) {
  Local.WriteChar(ch);
  Remote.WriteChar(ch);
}

void DoorChannel::WriteRun(std::string_view run) {
  while (!run.empty()) {
    // No hook runs between the two: the order within the part is nobody's to see.
    const std::size_t sent = Remote.SendNow(run);
    Local.WriteRun(run.substr(0, sent));
    if (sent == run.size()) return;
    WriteChar(static_cast<std::uint8_t>(run[sent]));
    run.remove_prefix(sent + 1);
  }
}

void DoorChannel::WriteGlyph(std::uint8_t ch) {
  Local.WriteGlyph(ch);
  Remote.WriteGlyph(ch);
}

}  // namespace torvik
