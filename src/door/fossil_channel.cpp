// fossil_channel.cpp - the caller's line: Init and Done, keys, output with its wait for room, colours.
#include "door/fossil_channel.h"

#include "door/ansi_encoder.h"
#include "door/avatar_encoder.h"
#include "platform/signals.h"

#include <span>
#include <string_view>

namespace torvik {
namespace {

constexpr int kRateCodeShift = 5;
constexpr int kRateCodes = 8;

}  // namespace

std::uint8_t LineParamsForRate(std::uint32_t bitsPerSecond) noexcept {
  if (bitsPerSecond == 0) return 0;
  for (int code = 0; code < kRateCodes; ++code) {
    auto params = static_cast<std::uint8_t>(code << kRateCodeShift);
    if (RateOfCode(params) == bitsPerSecond) return static_cast<std::uint8_t>(params | kFormat8N1);
  }
  return 0;
}

FossilChannel::~FossilChannel() {
  // A destructor must not throw; a driver that fails while the line is
  // released at the end of a run has nothing left to report to.
  try {
    FossilChannel::Done();
  } catch (...) {
  }
}

bool FossilChannel::Init(std::uint16_t port, bool keepLine, std::uint32_t lineRate, std::uint8_t emulation) {
  Port = port;
  LineRate = lineRate;
  LineParams = LineParamsForRate(lineRate);
  Emulation = emulation;
  if (Port == kNoRemotePort) return true;
  if (!FossilOpen(Port)) return false;
  opened_ = true;
  if (!keepLine && LineRate != 0) FossilSetRate(Port, LineRate);
  return true;
}

void FossilChannel::Done() {
  Channel::Done();
  if (!opened_) return;
  opened_ = false;
  FossilDrainOutput(Port);
  FossilClose(Port);
}

bool FossilChannel::KeyAvailable() {
  Channel::KeyAvailable();
  if (Port == kNoRemotePort) return false;
  if (!LineHasCarrierWire(Port)) return WatchedKeyReady();
  // A network port's server may report its carrier only now: what the watch
  // still held is keys after all.
  watch_.Release();
  if (watch_.KeyReady()) return true;
  // What comes in with the carrier already gone (the modem's NO CARRIER in
  // the same block as the carrier's drop) is no key: the owner's carrier
  // watch ends the call at its next run, before it can answer a prompt.
  const std::uint16_t status = FossilStatus(Port);
  return (status & kStatusDataReady) != 0 && (status & kStatusCarrier) != 0;
}

bool FossilChannel::WatchedKeyReady() {
  const std::int32_t now = services_.clock.Now();
  watch_.Advance(now);
  // One byte at a time, and only until a key is ready: the watch never holds
  // more than a result's worth, the rest waits in the driver.
  while (!watch_.KeyReady() && !watch_.CarrierLost() && (FossilStatus(Port) & kStatusDataReady) != 0) {
    watch_.Take(FossilReceive(Port), now);
  }
  // What is held goes as keys once its gap has passed, whether or not a byte comes.
  if (watch_.Held() > 0) services_.waiter.WakeBy(watch_.ReleaseTick());
  return watch_.KeyReady();
}

std::uint8_t FossilChannel::ReadKey() {
  Channel::ReadKey();
  if (watch_.KeyReady()) return watch_.NextKey();
  return FossilReceive(Port);
}

void FossilChannel::PurgeInput() {
  FossilPurgeInput(Port);
  watch_.Clear();
}

void FossilChannel::ClearScreen() {
  Channel::ClearScreen();
  // Not through WriteRaw: ClearScreen has already run the hooks once.
  if (Emulation == kEmulationAnsi) {
    WriteRun(AnsiClearScreen().view());
  } else if (Emulation == kEmulationAvatar) {
    WriteChar(static_cast<std::uint8_t>(kAvatarClearScreen));
  }
}

void FossilChannel::SetColour(std::uint8_t a) {
  // Made in place (no PString cleared, then copied over) at every colour code.
  const PString sequence = Emulation == kEmulationAnsi     ? AnsiColourSequence(Attr, a)
                           : Emulation == kEmulationAvatar ? AvatarColourSequence(Attr, a)
                                                           : PString();
  // The hooks run once, at the start, as for every output string; the
  // sequence then goes out as a run rather than through WriteRaw, which
  // would run them a second time.
  Channel::SetColour(a);
  if (!sequence.empty()) WriteRun(sequence.view());
}

void FossilChannel::WriteChar(std::uint8_t ch) {
  if (Port == kNoRemotePort) return;
  while ((FossilStatus(Port) & kSendMask) == 0) {
    WaitForRoom();
    // A signal that no hook acted on: FossilSend gives the byte up at once.
    if (PendingSignal() != 0) break;
  }
  FossilSend(Port, ch);
}

std::size_t FossilChannel::SendNow(std::string_view run) {
  if (Port == kNoRemotePort) return run.size();
  return FossilSendRun(Port, std::span(reinterpret_cast<const std::uint8_t*>(run.data()), run.size()));
}

void FossilChannel::WriteRun(std::string_view run) {
  while (!run.empty()) {
    run.remove_prefix(SendNow(run));
    if (run.empty()) return;
    // No room for the next byte: it waits, or is given up, as WriteChar's does.
    WriteChar(static_cast<std::uint8_t>(run.front()));
    run.remove_prefix(1);
  }
}

void FossilChannel::WaitForRoom() {
  if (!inRoomWait_ && roomWait_.proc != nullptr) {
    inRoomWait_ = true;
    struct Reset {
      bool& flag;
      ~Reset() { flag = false; }
    } reset{inRoomWait_};
    roomWait_();
  }
  // A signal that the hooks left for the program's end to act on: no sleep.
  if (PendingSignal() == 0) services_.waiter.Idle();
}

}  // namespace torvik
