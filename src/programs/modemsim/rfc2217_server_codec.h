// rfc2217_server_codec.h - the access-server side of the Telnet Com Port
// Control Option (RFC 2217), without I/O.
//
// Bytes from the client go in; out come, in the order they were sent, the
// data for the device and the client's settings (rate, DTR, RTS, purges,
// flow-control suspend and resume) as events, and the bytes to send back:
// the negotiation answers and the acknowledgements. An acknowledgement
// carries the value in force after the command, as RFC 2217 asks, so a rate
// the server cannot take is answered with the rate it keeps. A value of 0
// asks for the setting and changes nothing. Commands with a value of the
// wrong length, codes the client has no business sending and values the
// option does not define are ignored, as servers do.
//
// Modem-state notifications go out when the owner reports new modem lines
// and a line under the client's mask has changed; the value is the lines and
// their change bits under the mask.
//
// Manners: kFull answers everything and notifies the modem state at once when
// the client sets its mask; kTerse leaves out what ser2net (on a device
// without modem lines) and pyserial leave out: the answers to SET-CONTROL,
// the two masks and PURGE-DATA, and the first notification (only changes are
// notified); kMute answers no command and notifies nothing, as a device
// server that only carries data.
//
// Negotiated: this end performs BINARY and SUPPRESS-GO-AHEAD and wants the
// client to perform BINARY, SUPPRESS-GO-AHEAD and COM-PORT-OPTION. A client
// whose commands come while our DO COM-PORT-OPTION is still unanswered is
// taken to have agreed (pyserial may take the DO for the answer to the WILL
// it meant to send, and never send it). Each client gets a codec of its own.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/serial/rfc2217_codec.h"
#include "platform/serial/telnet_codec.h"

namespace torvik::rfc2217 {

// Modem-state bits of NOTIFY-MODEMSTATE besides carrier (rfc2217_codec.h).
inline constexpr std::uint8_t kModemRing = 0x40;
inline constexpr std::uint8_t kModemDsr = 0x20;
inline constexpr std::uint8_t kModemCts = 0x10;
inline constexpr std::uint8_t kModemTrailingRing = 0x04;
inline constexpr std::uint8_t kModemDeltaDsr = 0x02;
inline constexpr std::uint8_t kModemDeltaCts = 0x01;

// SET-CONTROL values besides DTR (rfc2217_codec.h).
inline constexpr std::uint8_t kControlFlowRequest = 0;
inline constexpr std::uint8_t kControlFlowNone = 1;
inline constexpr std::uint8_t kControlFlowHardware = 3;
inline constexpr std::uint8_t kControlBreakRequest = 4;
inline constexpr std::uint8_t kControlBreakOn = 5;
inline constexpr std::uint8_t kControlBreakOff = 6;
inline constexpr std::uint8_t kControlDtrRequest = 7;
inline constexpr std::uint8_t kControlRtsRequest = 10;
inline constexpr std::uint8_t kControlRtsOn = 11;
inline constexpr std::uint8_t kControlRtsOff = 12;
inline constexpr std::uint8_t kControlInboundRequest = 13;
inline constexpr std::uint8_t kControlInboundNone = 14;
inline constexpr std::uint8_t kControlInboundHardware = 16;
inline constexpr std::uint8_t kControlFlowDcd = 17;
inline constexpr std::uint8_t kControlFlowDsr = 19;

inline constexpr std::uint8_t kPurgeBoth = 3;
inline constexpr std::uint8_t kDatasize5 = 5;
inline constexpr std::uint8_t kParitySpace = 5;
inline constexpr std::uint8_t kStopsize15 = 3;

// What the server tells a client that asks for its signature.
inline constexpr char kServerSignature[] = "modemsim";

enum class ServerManner : std::uint8_t { kFull, kTerse, kMute };

struct ServerEvent {
  enum class Kind : std::uint8_t { kData, kSetRate, kSetDtr, kSetRts, kPurge, kSuspend, kResume };
  Kind kind = Kind::kData;
  std::vector<std::uint8_t> data;  // kData
  std::uint32_t value = 0;         // the rate; 1 raised, 0 lowered; which buffers to purge
};

struct ServerDecoded {
  std::vector<ServerEvent> events;    // in the order the client sent them
  std::vector<std::uint8_t> replies;  // negotiation and acknowledgements
};

// The serial settings in force.
struct PortSettings {
  std::uint32_t rate = 38400;
  std::uint8_t datasize = kDatasize8;
  std::uint8_t parity = kParityNone;
  std::uint8_t stopsize = kStopsize1;
  std::uint8_t outboundFlow = kControlFlowNone;
  std::uint8_t inboundFlow = kControlInboundNone;
  bool breakOn = false;
  bool dtr = true;
  bool rts = true;
};

// Whether a serial port takes this rate (the usual UART rates).
bool IsStandardRate(std::uint32_t bitsPerSecond);

class ServerCodec {
 public:
  ServerCodec(ServerManner manner, std::uint32_t rate);

  // The server's side of the negotiation, sent once at connection.
  void Open(std::vector<std::uint8_t>& out);
  void EncodeData(std::uint8_t byte, std::vector<std::uint8_t>& out) { telnet_.EncodeData(byte, out); }
  void Decode(std::span<const std::uint8_t> in, ServerDecoded& out);
  // The device's modem lines now (kModemCarrier, kModemRing, kModemDsr,
  // kModemCts); a masked change is notified.
  void UpdateModemLines(std::uint8_t lines, std::vector<std::uint8_t>& out);

  const PortSettings& Settings() const { return settings_; }
  bool ComPortAgreed() const { return telnet_.RemoteEnabled(telnet::kComPortOption); }
  std::uint8_t ModemStateMask() const { return modemMask_; }

 private:
  void TakeCommand(std::span<const std::uint8_t> body, ServerDecoded& out);
  void TakeControl(std::uint8_t value, ServerDecoded& out);
  void Answer(std::uint8_t command, std::span<const std::uint8_t> value, std::vector<std::uint8_t>& out) const;
  void AnswerByte(std::uint8_t command, std::uint8_t value, std::vector<std::uint8_t>& out) const;
  // Answers that ser2net and pyserial leave out are sent in the full manner only.
  bool AnswersAll() const { return manner_ == ServerManner::kFull; }
  bool AnswersAny() const { return manner_ != ServerManner::kMute; }
  void Notify(std::uint8_t changed, std::vector<std::uint8_t>& out) const;
  void AppendData(std::span<const std::uint8_t> data, ServerDecoded& out);
  void AppendEvent(ServerEvent::Kind kind, std::uint32_t value, ServerDecoded& out);

  ServerManner manner_;
  telnet::Codec telnet_;
  telnet::Decoded scratch_;
  PortSettings settings_;
  std::uint8_t modemMask_ = 0xFF;  // RFC 2217's default: everything notified
  std::uint8_t lineMask_ = 0;
  std::uint8_t lines_ = 0;
};

}  // namespace torvik::rfc2217
