// fossil_channel.h - the channel to the caller over the FOSSIL serial layer.
//
// Colours and screen clearing become ANSI or AVATAR sequences, or nothing, by
// the caller's terminal emulation. Port 255 (kNoRemotePort) is no line at all:
// every operation that would touch the port does nothing (except the DTR
// characters of SendModemString, which reach the driver as asked).
//
// WriteChar waits for room in the driver's output buffer before it sends.
// While it waits (and only then: with room it runs no hooks) it runs its room
// wait on every wake, sleeping in the waiter between: by default the
// channel's own idle hooks; a DoorChannel hands its Remote its own hooks, so
// the verifier's carrier watch, time limit and signal check keep running while
// a stalled line holds the output, also for output to Remote alone. A signal
// caught by the program ends the wait too (the byte is then dropped), and a
// modem string with it: a pause, and what is left of the string, for its
// caller to act on the signal (a hang-up string takes seconds). A line that is
// gone ends a modem string the same way: nothing it sends goes anywhere.
//
// On a line without carrier detect the keys pass through a NoCarrierWatch
// (no_carrier_watch.h): the modem's own NO CARRIER result is no key, and once
// it has come no key comes from the line at all (NoCarrierSeen); the door's
// owner reads that as the carrier lost. On a line with a carrier wire every
// byte is a key, as it comes, while the carrier is there: what is read with
// the carrier gone is left for the owner's carrier watch.
#pragma once

#include <cstdint>
#include <string_view>

#include "door/channel.h"
#include "door/no_carrier_watch.h"
#include "platform/serial/fossil.h"

namespace torvik {

// Emulation values of the caller's terminal; any other value acts as plain.
inline constexpr std::uint8_t kEmulationPlain = 0;
inline constexpr std::uint8_t kEmulationAnsi = 1;
inline constexpr std::uint8_t kEmulationAvatar = 2;

// What the creator of a channel says when the driver does not answer.
inline constexpr std::string_view kFossilNotResponding = "Fossil driver not responding!";

// The FOSSIL set-line byte for a rate in bit/s: its rate code in bits 7-5 and
// 8N1 below, or 0 when the rate has no FOSSIL rate code.
std::uint8_t LineParamsForRate(std::uint32_t bitsPerSecond) noexcept;

class FossilChannel : public Channel {
 public:
  explicit FossilChannel(DoorServices& services)
      : Channel(services), roomWait_(MemberIdleHook<&Channel::RunIdleHooks>(static_cast<Channel&>(*this))) {}
  ~FossilChannel() override;

  // Opens the port (unless it is 255) and, unless keepLine, sets the line to
  // lineRate bit/s 8N1 (a rate of 0 leaves it as it is). False when the
  // driver does not answer; the creator reports that and ends.
  bool Init(std::uint16_t port, bool keepLine, std::uint32_t lineRate, std::uint8_t emulation);
  // The hooks freed, then the output drained and the port released.
  void Done() override;

  // The hooks, then: a key ready (received data, on a line without carrier
  // detect as far as the watch has let it go).
  bool KeyAvailable() override;
  std::uint8_t ReadKey() override;
  void ClearScreen() override;  // ESC "[2J" (ANSI), 0x0C (AVATAR) or nothing
  void SetColour(std::uint8_t a) override;
  void WriteChar(std::uint8_t ch) override;  // FossilSend, once there is room
  // What the line has room for at once, in one piece; a byte it has no room
  // for then goes as WriteChar sends it (its wait, or given up at a signal).
  void WriteRun(std::string_view run) override;
  // As much of run as the line has room for now, without waiting: how many
  // bytes (all of them on port 255, where they go nowhere).
  std::size_t SendNow(std::string_view run);

  // The modem has said NO CARRIER among the keys of a line without carrier detect.
  bool NoCarrierSeen() const { return watch_.CarrierLost(); }
  // FossilPurgeInput on the port, and the keys read but not yet taken go too.
  void PurgeInput();

  // The port's line is gone (never for port 255).
  bool LineGone() override { return Port != kNoRemotePort && LineIsGone(Port); }

  // What runs on every wake while WriteChar waits for room.
  void SetRoomWait(IdleHook hook) { roomWait_ = hook; }

  // Sends a modem command string: "|" CR, "~" one second, "`" half a second,
  // "^" DTR up, "v" DTR down; every other character goes to the line.
  void SendModemString(const PString& s);

  std::uint16_t Port = kNoRemotePort;
  std::uint8_t LineParams = 0;  // FOSSIL set-line form of LineRate (rate code bits)
  std::uint32_t LineRate = 0;   // bit/s
  std::uint8_t Emulation = kEmulationPlain;

 private:
  void WaitForRoom();
  // On a line without carrier detect, the line's bytes into the watch until it
  // has a key for us; false when none is ready.
  bool WatchedKeyReady();

  bool opened_ = false;
  IdleHook roomWait_;
  bool inRoomWait_ = false;  // a hook that writes to the line waits without hooks
  NoCarrierWatch watch_;
};

}  // namespace torvik
