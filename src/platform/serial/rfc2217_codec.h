// rfc2217_codec.h - the client side of the Telnet Com Port Control Option
// (RFC 2217), without I/O.
//
// The codec turns the line's requests (rate, DTR, purge) into the bytes of
// COM-PORT-OPTION subnegotiations, and the server's bytes into data, answers
// to send back, and the last modem state that the server notified. It never
// waits for an acknowledgement: servers differ in which commands they answer
// (ser2net leaves SET-CONTROL unanswered on a device without modem lines,
// pyserial answers neither mask command), so the acknowledgements are
// recorded for who wants to see them and otherwise ignored. So are
// FLOWCONTROL-SUSPEND and -RESUME: TCP's own flow control already holds the
// output back when the server cannot take it.
//
// A server's request for the client's signature is answered once: the
// signature never changes, and a server that keeps asking without reading
// must not make answers pile up.
//
// Negotiated: this end performs BINARY, SUPPRESS-GO-AHEAD and COM-PORT-OPTION
// and wants the server to perform BINARY and SUPPRESS-GO-AHEAD; everything
// else (ECHO above all: a serial line must not be echoed) is refused.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/serial/telnet_codec.h"

namespace torvik::rfc2217 {

// Client-to-server command codes; the server answers with the code + 100.
inline constexpr std::uint8_t kSignature = 0;
inline constexpr std::uint8_t kSetBaudrate = 1;
inline constexpr std::uint8_t kSetDatasize = 2;
inline constexpr std::uint8_t kSetParity = 3;
inline constexpr std::uint8_t kSetStopsize = 4;
inline constexpr std::uint8_t kSetControl = 5;
inline constexpr std::uint8_t kNotifyLinestate = 6;
inline constexpr std::uint8_t kNotifyModemstate = 7;
inline constexpr std::uint8_t kFlowcontrolSuspend = 8;
inline constexpr std::uint8_t kFlowcontrolResume = 9;
inline constexpr std::uint8_t kSetLinestateMask = 10;
inline constexpr std::uint8_t kSetModemstateMask = 11;
inline constexpr std::uint8_t kPurgeData = 12;
inline constexpr std::uint8_t kServerOffset = 100;

// Values.
inline constexpr std::uint8_t kDatasize8 = 8;
inline constexpr std::uint8_t kParityNone = 1;
inline constexpr std::uint8_t kStopsize1 = 1;
inline constexpr std::uint8_t kControlDtrOn = 8;
inline constexpr std::uint8_t kControlDtrOff = 9;
inline constexpr std::uint8_t kPurgeServerReceive = 1;  // what the device sent, not yet passed on
inline constexpr std::uint8_t kPurgeServerTransmit = 2;
inline constexpr std::uint8_t kModemCarrier = 0x80;  // Receive Line Signal Detect
inline constexpr std::uint8_t kModemDeltaCarrier = 0x08;
// Notified modem-state changes: carrier only, the one line the driver reports.
inline constexpr std::uint8_t kModemStateMask = kModemCarrier | kModemDeltaCarrier;
// No line-state notifications: nothing in the status word comes from them.
inline constexpr std::uint8_t kLineStateMask = 0;

// What the client tells a server that asks for its signature.
inline constexpr char kClientSignature[] = "TORVIK";

// One COM-PORT-OPTION subnegotiation from the server; command is the
// client-side code (the server's code minus 100).
struct ServerReply {
  std::uint8_t command = 0;
  std::vector<std::uint8_t> value;
};

struct Decoded {
  std::vector<std::uint8_t> data;     // the serial line's bytes
  std::vector<std::uint8_t> replies;  // to send back (negotiation, signature)
  std::vector<ServerReply> acknowledgements;
  std::optional<std::uint8_t> modemState;  // the last NOTIFY-MODEMSTATE of this Decode
};

class ClientCodec {
 public:
  ClientCodec();

  // The negotiation and the notification masks, sent once at connection.
  void Open(std::vector<std::uint8_t>& out);
  void EncodeData(std::uint8_t byte, std::vector<std::uint8_t>& out) { telnet_.EncodeData(byte, out); }
  void EncodeData(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>& out) {
    telnet_.EncodeData(bytes, out);
  }
  // SET-BAUDRATE, then 8 data bits, no parity, 1 stop bit.
  void EncodeSetLine(std::uint32_t bitsPerSecond, std::vector<std::uint8_t>& out) const;
  void EncodeSetDtr(bool raise, std::vector<std::uint8_t>& out) const;
  void EncodePurgeServerReceive(std::vector<std::uint8_t>& out) const;
  void Decode(std::span<const std::uint8_t> in, Decoded& out);

  // The server refused COM-PORT-OPTION: the commands are no longer sent.
  bool ComPortRefused() const { return telnet_.LocalRefused(telnet::kComPortOption); }

 private:
  void EncodeCommand(std::uint8_t command, std::span<const std::uint8_t> value, std::vector<std::uint8_t>& out) const;
  // The COM-PORT-OPTION subnegotiations that the telnet layer has just given.
  void TakeSubnegotiations(Decoded& out);

  telnet::Codec telnet_;
  telnet::Decoded scratch_;
  bool signatureSent_ = false;
};

}  // namespace torvik::rfc2217
