// rfc2217_codec.cpp - COM-PORT-OPTION commands out, server notifications in.
#include "platform/serial/rfc2217_codec.h"

#include <cstring>

namespace torvik::rfc2217 {

ClientCodec::ClientCodec()
    : telnet_({telnet::kBinary, telnet::kSuppressGoAhead, telnet::kComPortOption},
              {telnet::kBinary, telnet::kSuppressGoAhead}) {}

void ClientCodec::EncodeCommand(std::uint8_t command, std::span<const std::uint8_t> value,
                                std::vector<std::uint8_t>& out) const {
  if (ComPortRefused()) return;
  std::vector<std::uint8_t> body;
  body.reserve(value.size() + 1);
  body.push_back(command);
  body.insert(body.end(), value.begin(), value.end());
  telnet::Codec::EncodeSubnegotiation(telnet::kComPortOption, body, out);
}

void ClientCodec::Open(std::vector<std::uint8_t>& out) {
  telnet_.Open(out);
  const std::uint8_t modemMask[] = {kModemStateMask};
  const std::uint8_t lineMask[] = {kLineStateMask};
  EncodeCommand(kSetModemstateMask, modemMask, out);
  EncodeCommand(kSetLinestateMask, lineMask, out);
}

void ClientCodec::EncodeSetLine(std::uint32_t bitsPerSecond, std::vector<std::uint8_t>& out) const {
  // The rate goes in network byte order, four bytes.
  const std::uint8_t rate[] = {static_cast<std::uint8_t>(bitsPerSecond >> 24),
                               static_cast<std::uint8_t>(bitsPerSecond >> 16),
                               static_cast<std::uint8_t>(bitsPerSecond >> 8), static_cast<std::uint8_t>(bitsPerSecond)};
  const std::uint8_t datasize[] = {kDatasize8};
  const std::uint8_t parity[] = {kParityNone};
  const std::uint8_t stopsize[] = {kStopsize1};
  EncodeCommand(kSetBaudrate, rate, out);
  EncodeCommand(kSetDatasize, datasize, out);
  EncodeCommand(kSetParity, parity, out);
  EncodeCommand(kSetStopsize, stopsize, out);
}

void ClientCodec::EncodeSetDtr(bool raise, std::vector<std::uint8_t>& out) const {
  const std::uint8_t control[] = {raise ? kControlDtrOn : kControlDtrOff};
  EncodeCommand(kSetControl, control, out);
}

void ClientCodec::EncodePurgeServerReceive(std::vector<std::uint8_t>& out) const {
  const std::uint8_t which[] = {kPurgeServerReceive};
  EncodeCommand(kPurgeData, which, out);
}

void ClientCodec::Decode(std::span<const std::uint8_t> in, Decoded& out) {
  // One subnegotiation at a time, so each is taken in the negotiation state
  // of its place in the stream (a refusal of COM-PORT-OPTION after it does
  // not silence it) and its answer keeps its place among the others.
  while (!in.empty()) {
    scratch_.data.clear();
    scratch_.replies.clear();
    scratch_.subnegotiations.clear();
    in = in.subspan(telnet_.DecodeSome(in, scratch_));
    out.data.insert(out.data.end(), scratch_.data.begin(), scratch_.data.end());
    out.replies.insert(out.replies.end(), scratch_.replies.begin(), scratch_.replies.end());
    TakeSubnegotiations(out);
  }
}

void ClientCodec::TakeSubnegotiations(Decoded& out) {
  for (const telnet::Subnegotiation& sb : scratch_.subnegotiations) {
    if (sb.option != telnet::kComPortOption || sb.value.empty()) continue;
    if (sb.value[0] < kServerOffset) continue;  // a client code: not the server's to send
    ServerReply reply;
    reply.command = static_cast<std::uint8_t>(sb.value[0] - kServerOffset);
    reply.value.assign(sb.value.begin() + 1, sb.value.end());
    if (reply.command == kNotifyModemstate && reply.value.size() == 1) {
      out.modemState = reply.value[0];
    } else if (reply.command == kSignature && reply.value.empty() && !signatureSent_ && !ComPortRefused()) {
      // An empty signature from the server asks for the client's.
      signatureSent_ = true;
      const auto* text = reinterpret_cast<const std::uint8_t*>(kClientSignature);
      EncodeCommand(kSignature, std::span(text, std::strlen(kClientSignature)), out.replies);
    }
    out.acknowledgements.push_back(std::move(reply));
  }
}

}  // namespace torvik::rfc2217
