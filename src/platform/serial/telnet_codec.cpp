// telnet_codec.cpp - Telnet negotiation, IAC escaping and subnegotiation framing.
#include "platform/serial/telnet_codec.h"

namespace torvik::telnet {

// Turns the peer's bytes into data, negotiation replies and completed subnegotiations, and escapes
// outgoing bytes. Decode repeats DecodeSome, a byte-at-a-time state machine whose position lives
// in members, so a command split between two blocks resumes where it stopped. Data bytes pass
// through TakeData and option commands through Negotiate, which moves the per-option states that
// Open first sets. Those states feed back into the data path: the one for BINARY decides how both
// directions treat a carriage return. The constructor only marks which options may be agreed to;
// nothing is sent until Open or a reply.
Codec::Codec(std::initializer_list<std::uint8_t> local, std::initializer_list<std::uint8_t> remote) {
  for (std::uint8_t option : local) supportsLocal_[option] = true;
  for (std::uint8_t option : remote) acceptsRemote_[option] = true;
}

void Codec::Open(std::vector<std::uint8_t>& out) {
  for (int option = 0; option < 256; ++option) {
    // Only an option still at kNo is asked for, so calling Open again does not repeat a request
    // that is pending or agreed.
    if (supportsLocal_[option] && local_[option] == State::kNo) {
      local_[option] = State::kWantYes;
      out.insert(out.end(), {kIac, kWill, static_cast<std::uint8_t>(option)});
    }
    if (acceptsRemote_[option] && remote_[option] == State::kNo) {
      remote_[option] = State::kWantYes;
      out.insert(out.end(), {kIac, kDo, static_cast<std::uint8_t>(option)});
    }
  }
}

void Codec::EncodeData(std::uint8_t byte, std::vector<std::uint8_t>& out) {
  if (byte == kIac) {
    out.insert(out.end(), {kIac, kIac});
  } else if (byte == kCarriageReturn && LocalRefused(kBinary)) {
    // NVT: a bare CR is CR NUL, or the peer would read it with the next byte.
    out.insert(out.end(), {kCarriageReturn, kNul});
  } else {
    out.push_back(byte);
  }
}

void Codec::EncodeData(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>& out) {
  // Looked up once for the block, since encoding never changes an option's state.
  const bool crNul = LocalRefused(kBinary);
  out.reserve(out.size() + bytes.size());
  for (std::uint8_t byte : bytes) {
    if (byte == kIac || (crNul && byte == kCarriageReturn)) {
      EncodeData(byte, out);
    } else {
      out.push_back(byte);
    }
  }
}

void Codec::EncodeSubnegotiation(std::uint8_t option, std::span<const std::uint8_t> value,
                                 std::vector<std::uint8_t>& out) {
  // Option 44 with value 1, 255 goes out as 255 250 44 1 255 255 255 240: the doubled 255 is data,
  // the single one before 240 ends the value.
  out.insert(out.end(), {kIac, kSb, option});
  for (std::uint8_t byte : value) {
    out.push_back(byte);
    if (byte == kIac) out.push_back(kIac);
  }
  out.insert(out.end(), {kIac, kSe});
}

void Codec::Negotiate(std::uint8_t verb, std::uint8_t option, std::vector<std::uint8_t>& replies) {
  auto answer = [&](std::uint8_t reply) { replies.insert(replies.end(), {kIac, reply, option}); };
  switch (verb) {
    case kDo:
      // This DO answers our own WILL, so it is recorded without a reply; replying would start
      // another round.
      if (local_[option] == State::kWantYes) {
        local_[option] = State::kYes;
      } else if (local_[option] == State::kNo) {
        if (supportsLocal_[option]) {
          local_[option] = State::kYes;
          answer(kWill);
        } else if (!refusedLocal_[option]) {
          refusedLocal_[option] = true;
          answer(kWont);
        }
      }
      break;
    case kDont:
      // Only an agreed option needs the WONT. From kWantYes the DONT is itself the answer to our
      // WILL, and from kNo nothing changes.
      if (local_[option] == State::kYes) answer(kWont);
      local_[option] = State::kNo;
      break;
    case kWill:
      if (remote_[option] == State::kWantYes) {
        remote_[option] = State::kYes;
      } else if (remote_[option] == State::kNo) {
        if (acceptsRemote_[option]) {
          remote_[option] = State::kYes;
          answer(kDo);
        } else if (!refusedRemote_[option]) {
          refusedRemote_[option] = true;
          answer(kDont);
        }
      }
      break;
    case kWont:
      if (remote_[option] == State::kYes) answer(kDont);
      remote_[option] = State::kNo;
      break;
    default:
      break;
  }
}

void Codec::TakeData(std::uint8_t byte, Decoded& out) {
  // NVT: the peer that refused BINARY sends a bare CR as CR NUL.
  const bool dropNul = byte == kNul && lastDataWasCr_ && RemoteRefused(kBinary);
  // Set after the test above and even for a dropped NUL, so CR NUL NUL yields CR and one NUL.
  lastDataWasCr_ = byte == kCarriageReturn;
  if (!dropNul) out.data.push_back(byte);
}

void Codec::Decode(std::span<const std::uint8_t> in, Decoded& out) {
  while (!in.empty()) in = in.subspan(DecodeSome(in, out));
}

std::size_t Codec::DecodeSome(std::span<const std::uint8_t> in, Decoded& out) {
  for (std::size_t taken = 0; taken < in.size();) {
    const std::uint8_t byte = in[taken++];
    switch (parse_) {
      case Parse::kData:
        if (byte == kIac) {
          parse_ = Parse::kIac;
        } else {
          TakeData(byte, out);
        }
        break;
      case Parse::kSbIac:
        if (byte == kIac) {
          // The limit counts unescaped bytes, so an IAC pair takes one of the 64 places.
          if (sb_.value.size() < kMaxSubnegotiation) {
            sb_.value.push_back(kIac);
          } else {
            sbOverflow_ = true;
          }
          parse_ = Parse::kSbValue;
          break;
        }
        if (byte == kSe) {
          parse_ = Parse::kData;
          // Leaves only the switch: the oversized value is dropped and decoding goes on with the
          // next byte.
          if (sbOverflow_) break;
          out.subnegotiations.push_back(sb_);
          // Stops here so the caller can act on this subnegotiation before later negotiations
          // change any state.
          return taken;
        }
        // An unterminated subnegotiation: drop it and take the command.
        [[fallthrough]];
      case Parse::kIac:
        if (byte == kIac) {
          TakeData(kIac, out);
          parse_ = Parse::kData;
        } else if (byte == kWill || byte == kWont || byte == kDo || byte == kDont) {
          // Kept in a member because the option byte may arrive in the next block.
          verb_ = byte;
          parse_ = Parse::kVerb;
        } else if (byte == kSb) {
          parse_ = Parse::kSbOption;
        } else {
          parse_ = Parse::kData;  // NOP, GA, DM and the like mean nothing on a serial line
        }
        break;
      case Parse::kVerb:
        Negotiate(verb_, byte, out.replies);
        parse_ = Parse::kData;
        break;
      case Parse::kSbOption:
        sb_.option = byte;
        sb_.value.clear();
        sbOverflow_ = false;
        parse_ = Parse::kSbValue;
        break;
      case Parse::kSbValue:
        if (byte == kIac) {
          parse_ = Parse::kSbIac;
        } else if (sb_.value.size() < kMaxSubnegotiation) {
          sb_.value.push_back(byte);
        } else {
          sbOverflow_ = true;
        }
        break;
    }
  }
  return in.size();
}

}  // namespace torvik::telnet
