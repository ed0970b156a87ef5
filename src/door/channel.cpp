// channel.cpp - the channel base: raw and coded output, the colour-code reader, waits and idle hooks.
#include "door/channel.h"

#include <algorithm>

#include "door/timer.h"
#include "platform/clock.h"
#include "platform/console/console.h"
#include "platform/signals.h"

namespace torvik {
namespace {

constexpr std::size_t kFirstAllowedChar = 32;  // control codes 0-31 are never typed into a line

}  // namespace

Channel::Channel(DoorServices& services) : services_(services) {
  for (std::size_t code = kFirstAllowedChar; code < AllowedChars.size(); ++code) AllowedChars.set(code);
}

Channel::~Channel() { Channel::Done(); }

void Channel::Done() { ClearIdleHooks(); }

bool Channel::KeyAvailable() {
  RunIdleHooks();
  return false;
}

std::uint8_t Channel::ReadKey() {
  while (!KeyAvailable()) services_.waiter.Idle();
  return 0;
}

void Channel::ClearScreen() { RunIdleHooks(); }

void Channel::SetColour(std::uint8_t a) {
  RunIdleHooks();
  Attr = a;
}

void Channel::WriteRaw(const PString& s) {
  RunIdleHooks();
  WriteRun(s.view());
}

void Channel::WriteRawLine(const PString& s) {
  RunIdleHooks();
  WriteRun(s.view());
  WriteChar(kCarriageReturn);
  WriteChar(kLineFeed);
}

void Channel::WriteGlyph(std::uint8_t ch) { WriteChar(ch); }

void Channel::WriteRun(std::string_view run) {
  for (char c : run) WriteChar(static_cast<std::uint8_t>(c));
}

void Channel::CodedByte(std::uint8_t b, bool glyphs) {
  if (CodeState == kCodeAfterLeadIn) {
    // The state is back to text before SetColour runs the hooks, so a hook
    // that ends the run leaves no half-read colour code behind.
    CodeState = kCodeReadingText;
    SetColour(b);
  } else if (b == kColourCode) {
    CodeState = kCodeAfterLeadIn;
  } else if (glyphs) {
    WriteGlyph(b);
  } else {
    WriteChar(b);
  }
}

void Channel::CodedRun(std::string_view bytes) {
  while (!bytes.empty()) {
    if (CodeState == kCodeAfterLeadIn) {
      CodedByte(static_cast<std::uint8_t>(bytes.front()), false);
      bytes.remove_prefix(1);
      continue;
    }
    // Codes come a few characters apart: a plain look is cheaper than memchr's set-up.
    std::size_t lead = 0;
    while (lead < bytes.size() && bytes[lead] != kColourCode) ++lead;
    if (lead == bytes.size()) {
      WriteRun(bytes);
      return;
    }
    if (lead > 0) WriteRun(bytes.substr(0, lead));
    CodeState = kCodeAfterLeadIn;
    bytes.remove_prefix(lead + 1);
  }
}

void Channel::WriteCodedChar(std::uint8_t b) { CodedByte(b, false); }

void Channel::WriteCoded(const PString& s) {
  RunIdleHooks();
  CodedRun(s.view());
}

void Channel::WriteCodedGlyphs(const PString& coded, const PString& outside) {
  PString whole = coded;
  whole.append(outside.view());
  RunIdleHooks();
  for (std::size_t i = 0; i < whole.size(); ++i) CodedByte(whole.byte(i), i >= coded.size());
}

void Channel::WriteCodedLine(const PString& s) {
  WriteCoded(s);
  WriteChar(kCarriageReturn);
  WriteChar(kLineFeed);
}

void Channel::Wait(double seconds) {
  Timer timer;
  StartTimerAtLeast(timer, seconds, services_.clock);
  for (;;) {
    RunIdleHooks();
    if (TimerExpired(timer, services_.clock) || PendingSignal() != 0 || LineGone()) break;
    services_.waiter.WakeBy(timer.Deadline);
    services_.waiter.Idle();
  }
}

void Channel::AddIdleHook(IdleHook hook) {
  if (hook.proc != nullptr) idleHooks_.push_back(hook);
}

void Channel::RemoveIdleHook(IdleHook hook) {
  idleHooks_.erase(std::remove(idleHooks_.begin(), idleHooks_.end(), hook), idleHooks_.end());
}

void Channel::ClearIdleHooks() {
  idleHooks_.clear();
  idleHooks_.shrink_to_fit();
}

void Channel::RunIdleHooks() {
  // Indexed and re-checked on every step: a hook that ends the run may free
  // the list (through Done) before it throws. The hooks of one run read one
  // instant: at every colour code of a screen they would read the clock twice.
  if (idleHooks_.empty()) return;  // a side of the door channel: its hooks are the door's
  const HeldClockReading instant(services_.clock);
  for (std::size_t i = 0; i < idleHooks_.size(); ++i) {
    IdleHook hook = idleHooks_[i];
    hook();
  }
}

}  // namespace torvik
