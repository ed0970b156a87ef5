// rfc2217_server_codec.cpp - COM-PORT-OPTION commands in, acknowledgements
// and modem-state notifications out.
#include "programs/modemsim/rfc2217_server_codec.h"

#include <algorithm>
#include <cstring>

namespace torvik::rfc2217 {
namespace {

// Turns a client's Telnet stream into ordered events and reply bytes, and reports modem-line
// changes back to it. Decode splits the stream, TakeCommand and TakeControl update settings_ and
// the masks, and answers are built by Answer and AnswerByte. UpdateModemLines is the second way
// out: it shares lines_ and modemMask_ with the commands, so a mask set by one command governs
// later notifications. The manner limits what is sent back, not which settings are changed or
// which events are raised.
constexpr std::uint32_t kStandardRates[] = {50,   75,   110,  134,   150,   200,   300,    600,    1200,   1800,
                                            2400, 4800, 9600, 19200, 38400, 57600, 115200, 230400, 460800, 921600};

// The delta bit of each modem line that has one.
constexpr std::uint8_t DeltaBits(std::uint8_t before, std::uint8_t now) {
  // DSR dropping from 0x30 to 0x10 gives changed 0x20 and delta 0x02. RI going on gives no delta
  // at all; only its going off does, as 0x04.
  const std::uint8_t changed = before ^ now;
  std::uint8_t delta = 0;
  if ((changed & kModemCarrier) != 0) delta |= kModemDeltaCarrier;
  if ((changed & kModemDsr) != 0) delta |= kModemDeltaDsr;
  if ((changed & kModemCts) != 0) delta |= kModemDeltaCts;
  // The trailing edge of a ring: RI was on and has gone off.
  if ((before & kModemRing) != 0 && (now & kModemRing) == 0) delta |= kModemTrailingRing;
  return delta;
}

// The state bits alone. UpdateModemLines masks its input with them, so no change bit is ever
// stored in lines_.
constexpr std::uint8_t kLineBits = kModemCarrier | kModemRing | kModemDsr | kModemCts;

}  // namespace

// Modem speeds such as 14400 are not in the table, so a client that asks for one keeps the rate it
// had.
bool IsStandardRate(std::uint32_t bitsPerSecond) {
  return std::find(std::begin(kStandardRates), std::end(kStandardRates), bitsPerSecond) != std::end(kStandardRates);
}

ServerCodec::ServerCodec(ServerManner manner, std::uint32_t rate)
    : manner_(manner),
      telnet_({telnet::kBinary, telnet::kSuppressGoAhead},
              {telnet::kBinary, telnet::kSuppressGoAhead, telnet::kComPortOption}) {
  settings_.rate = rate;
}

void ServerCodec::Open(std::vector<std::uint8_t>& out) { telnet_.Open(out); }

// RFC 2217 numbers the server's codes 100 above the client's, so the answer to SET-BAUDRATE, 1,
// goes out as 101. The manner is not looked at here; callers check it first.
void ServerCodec::Answer(std::uint8_t command, std::span<const std::uint8_t> value,
                         std::vector<std::uint8_t>& out) const {
  std::vector<std::uint8_t> body;
  body.reserve(value.size() + 1);
  body.push_back(static_cast<std::uint8_t>(command + kServerOffset));
  body.insert(body.end(), value.begin(), value.end());
  telnet::Codec::EncodeSubnegotiation(telnet::kComPortOption, body, out);
}

void ServerCodec::AnswerByte(std::uint8_t command, std::uint8_t value, std::vector<std::uint8_t>& out) const {
  const std::uint8_t one[] = {value};
  Answer(command, one, out);
}

void ServerCodec::Notify(std::uint8_t changed, std::vector<std::uint8_t>& out) const {
  AnswerByte(kNotifyModemstate, static_cast<std::uint8_t>((lines_ | changed) & modemMask_), out);
}

void ServerCodec::UpdateModemLines(std::uint8_t lines, std::vector<std::uint8_t>& out) {
  lines &= kLineBits;
  // Both differences are taken before lines_ is overwritten.
  const std::uint8_t delta = DeltaBits(lines_, lines);
  const std::uint8_t changed = static_cast<std::uint8_t>(lines_ ^ lines);
  // Stored even when nothing may be sent yet, so the first notification after agreement tells the
  // lines as they are then.
  lines_ = lines;
  if (!AnswersAny() || !ComPortAgreed()) return;
  // Both are tested because either may be the only sign: RI going on has no delta bit, and a mask
  // of 0x02 lets through the DSR change but not the DSR line itself.
  if (((changed | delta) & modemMask_) != 0) Notify(delta, out);
}

void ServerCodec::AppendData(std::span<const std::uint8_t> data, ServerDecoded& out) {
  if (data.empty()) return;
  // Data joins the last event only if that is data too. "AB", a new rate, then "CD" stay three
  // events, so the owner sends each run at the right rate.
  if (out.events.empty() || out.events.back().kind != ServerEvent::Kind::kData) out.events.push_back({});
  std::vector<std::uint8_t>& run = out.events.back().data;
  run.insert(run.end(), data.begin(), data.end());
}

void ServerCodec::AppendEvent(ServerEvent::Kind kind, std::uint32_t value, ServerDecoded& out) {
  ServerEvent event;
  event.kind = kind;
  event.value = value;
  out.events.push_back(std::move(event));
}

void ServerCodec::TakeControl(std::uint8_t value, ServerDecoded& out) {
  using Kind = ServerEvent::Kind;
  // A value that sets something is answered with itself; the request cases below replace it with
  // the setting in force.
  std::uint8_t answer = value;
  switch (value) {
    case kControlFlowRequest:
      answer = settings_.outboundFlow;
      break;
    case kControlBreakRequest:
      answer = settings_.breakOn ? kControlBreakOn : kControlBreakOff;
      break;
    case kControlBreakOn:
    case kControlBreakOff:
      settings_.breakOn = value == kControlBreakOn;
      break;
    case kControlDtrRequest:
      answer = settings_.dtr ? kControlDtrOn : kControlDtrOff;
      break;
    case kControlDtrOn:
    case kControlDtrOff:
      settings_.dtr = value == kControlDtrOn;
      // Raised even when DTR already has this state, so the owner may see the same value twice.
      AppendEvent(Kind::kSetDtr, settings_.dtr ? 1 : 0, out);
      break;
    case kControlRtsRequest:
      answer = settings_.rts ? kControlRtsOn : kControlRtsOff;
      break;
    case kControlRtsOn:
    case kControlRtsOff:
      settings_.rts = value == kControlRtsOn;
      AppendEvent(Kind::kSetRts, settings_.rts ? 1 : 0, out);
      break;
    case kControlInboundRequest:
      answer = settings_.inboundFlow;
      break;
    default:
      if (value >= kControlFlowNone && value <= kControlFlowHardware) {
        settings_.outboundFlow = value;
      } else if (value >= kControlInboundNone && value <= kControlInboundHardware) {
        settings_.inboundFlow = value;
      } else if (value >= kControlFlowDcd && value <= kControlFlowDsr) {
        settings_.outboundFlow = value;
      } else {
        // Leaves before the answer, so a value of 20 or more gets no reply in any manner.
        return;  // not a value the option defines
      }
      break;
  }
  if (AnswersAll()) AnswerByte(kSetControl, answer, out.replies);
}

void ServerCodec::TakeCommand(std::span<const std::uint8_t> body, ServerDecoded& out) {
  using Kind = ServerEvent::Kind;
  // Needs a body of at least one byte; Decode skips empty ones before calling.
  const std::uint8_t command = body[0];
  const std::span<const std::uint8_t> value = body.subspan(1);
  // A setting of one byte: 0 asks, a value from `low` to `high` sets.
  auto byteSetting = [&](std::uint8_t& setting, std::uint8_t low, std::uint8_t high) {
    // Leaves only the lambda: a wrong length gets neither a change nor an answer.
    if (value.size() != 1) return;
    // A value outside the range acts like a request. A data size of 9 while 8 is in force changes
    // nothing and is answered with 8.
    if (value[0] >= low && value[0] <= high) setting = value[0];
    if (AnswersAny()) AnswerByte(command, setting, out.replies);
  };
  switch (command) {
    case kSignature:
      // An empty signature asks for ours; a client's own is only information.
      if (value.empty() && AnswersAny()) {
        const auto* text = reinterpret_cast<const std::uint8_t*>(kServerSignature);
        Answer(kSignature, std::span(text, std::strlen(kServerSignature)), out.replies);
      }
      break;
    case kSetBaudrate: {
      // The rate is four bytes, highest first: 00 00 25 80 is 9600.
      if (value.size() != 4) return;
      const std::uint32_t rate =
          (std::uint32_t{value[0]} << 24) | (std::uint32_t{value[1]} << 16) | (std::uint32_t{value[2]} << 8) | value[3];
      // Only a real change raises an event, so repeating the rate in force is answered but not
      // passed on.
      if (rate != 0 && IsStandardRate(rate) && rate != settings_.rate) {
        settings_.rate = rate;
        AppendEvent(Kind::kSetRate, rate, out);
      }
      if (AnswersAny()) {
        // Read after the change above. A request for 14400 while 38400 is in force is answered
        // with 00 00 96 00, which is 38400.
        const std::uint32_t r = settings_.rate;
        const std::uint8_t inForce[] = {static_cast<std::uint8_t>(r >> 24), static_cast<std::uint8_t>(r >> 16),
                                        static_cast<std::uint8_t>(r >> 8), static_cast<std::uint8_t>(r)};
        Answer(kSetBaudrate, inForce, out.replies);
      }
      break;
    }
    case kSetDatasize:
      byteSetting(settings_.datasize, kDatasize5, kDatasize8);
      break;
    case kSetParity:
      byteSetting(settings_.parity, kParityNone, kParitySpace);
      break;
    case kSetStopsize:
      byteSetting(settings_.stopsize, kStopsize1, kStopsize15);
      break;
    case kSetControl:
      if (value.size() == 1) TakeControl(value[0], out);
      break;
    case kFlowcontrolSuspend:
    case kFlowcontrolResume:
      // Not acknowledged: the client only tells the server to hold its data.
      if (value.empty()) AppendEvent(command == kFlowcontrolSuspend ? Kind::kSuspend : Kind::kResume, 0, out);
      break;
    case kSetLinestateMask:
      if (value.size() != 1) return;
      lineMask_ = value[0];
      if (AnswersAll()) AnswerByte(kSetLinestateMask, lineMask_, out.replies);
      break;
    case kSetModemstateMask:
      if (value.size() != 1) return;
      // Takes effect in every manner and before the Notify below, which already uses the new mask.
      modemMask_ = value[0];
      if (AnswersAll()) {
        AnswerByte(kSetModemstateMask, modemMask_, out.replies);
        Notify(0, out.replies);  // the state in force, so the client need not guess
      }
      break;
    case kPurgeData:
      // Anything but one of the defined buffer choices gets neither an event nor an answer.
      if (value.size() != 1 || value[0] < kPurgeServerReceive || value[0] > kPurgeBoth) return;
      AppendEvent(Kind::kPurge, value[0], out);
      if (AnswersAll()) AnswerByte(kPurgeData, value[0], out.replies);
      break;
    default:
      break;  // notifications and server codes are not the client's to send
  }
}

void ServerCodec::Decode(std::span<const std::uint8_t> in, ServerDecoded& out) {
  // The state in force is told once, as soon as the client agrees.
  bool agreed = ComPortAgreed();
  auto notifyOnAgreement = [&] {
    // Fires on the step from not agreed to agreed. The flag follows the option both ways, so a
    // client already agreed when Decode starts is not told again.
    if (!agreed && ComPortAgreed() && AnswersAll()) Notify(0, out.replies);
    agreed = ComPortAgreed();
  };
  // One subnegotiation at a time, so each command is taken in its place
  // among the data and the negotiation around it.
  while (!in.empty()) {
    // Cleared each round, or the data and replies of the round before would be appended again.
    scratch_.data.clear();
    scratch_.replies.clear();
    scratch_.subnegotiations.clear();
    in = in.subspan(telnet_.DecodeSome(in, scratch_));
    // Data goes out before this round's subnegotiation is taken, so bytes sent ahead of a rate
    // change come before its event.
    AppendData(scratch_.data, out);
    // Negotiation replies are copied before the state is told, so the notification follows the
    // answer that agreed the option.
    out.replies.insert(out.replies.end(), scratch_.replies.begin(), scratch_.replies.end());
    notifyOnAgreement();
    for (const telnet::Subnegotiation& sb : scratch_.subnegotiations) {
      if (sb.option != telnet::kComPortOption || sb.value.empty()) continue;
      // pyserial, when our DO comes before it has sent its WILL, takes the DO
      // for the answer and never sends the WILL; its commands agree all the same.
      telnet_.TakeRemoteAsAgreed(telnet::kComPortOption);
      // Checked again because the line above may have just brought the agreement about; the state
      // then goes out ahead of the first command's own answer.
      notifyOnAgreement();
      if (ComPortAgreed()) TakeCommand(sb.value, out);
    }
  }
}

}  // namespace torvik::rfc2217
