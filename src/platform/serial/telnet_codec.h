// telnet_codec.h - the Telnet layer of a network serial line, without I/O.
//
// Bytes in, events out: Decode takes what the peer sent and gives the data
// bytes, the answers that the negotiation calls for, and the subnegotiations;
// the encoders append to a byte vector that the caller sends. The codec never
// touches a socket.
//
// Options are negotiated after RFC 1143 (the Q method, without the queue
// bits): the codec asks for its wanted options once, agrees to those it
// supports, refuses all others, and never answers a request that confirms the
// state already in force, so two peers cannot loop. A refusal is sent once
// per option and side: a peer that asks again for what was refused gets no
// more answers, so a peer that repeats a request without reading cannot make
// the answers pile up. Every answer changes an option's state or refuses it
// the first time; none is ever more than one per request. Until the peer refuses
// BINARY, data is taken as binary both ways; after a refusal the NVT rule
// applies (CR goes out as CR NUL, and a NUL after a received CR is dropped).
// IAC (0xFF) is doubled in data and in subnegotiation values, both ways.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

#include "support/ascii.h"

namespace torvik::telnet {

// Commands (RFC 854).
inline constexpr std::uint8_t kIac = 255;
inline constexpr std::uint8_t kDont = 254;
inline constexpr std::uint8_t kDo = 253;
inline constexpr std::uint8_t kWont = 252;
inline constexpr std::uint8_t kWill = 251;
inline constexpr std::uint8_t kSb = 250;
inline constexpr std::uint8_t kSe = 240;

// Options.
inline constexpr std::uint8_t kBinary = 0;           // RFC 856
inline constexpr std::uint8_t kEcho = 1;             // RFC 857
inline constexpr std::uint8_t kSuppressGoAhead = 3;  // RFC 858
inline constexpr std::uint8_t kTerminalType = 24;    // RFC 1091
inline constexpr std::uint8_t kComPortOption = 44;   // RFC 2217

// NVT bytes that the non-binary rule of CR concerns.

// Longest subnegotiation value kept; longer ones are dropped whole, so a
// peer cannot make the codec grow without bound.
inline constexpr std::size_t kMaxSubnegotiation = 64;

struct Subnegotiation {
  std::uint8_t option = 0;
  std::vector<std::uint8_t> value;  // IAC IAC already undone
};

// What one Decode gives; Decode appends, so the caller clears between calls.
struct Decoded {
  std::vector<std::uint8_t> data;               // the peer's data bytes
  std::vector<std::uint8_t> replies;            // negotiation answers to send
  std::vector<Subnegotiation> subnegotiations;  // in the order received
};

class Codec {
 public:
  // local: options this end performs (answers DO with WILL); remote: options
  // this end wants the peer to perform (answers WILL with DO).
  Codec(std::initializer_list<std::uint8_t> local, std::initializer_list<std::uint8_t> remote);

  // Appends WILL for every local option and DO for every remote one.
  void Open(std::vector<std::uint8_t>& out);
  void EncodeData(std::uint8_t byte, std::vector<std::uint8_t>& out);
  // Every byte of bytes as EncodeData of each, in order.
  void EncodeData(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>& out);
  static void EncodeSubnegotiation(std::uint8_t option, std::span<const std::uint8_t> value,
                                   std::vector<std::uint8_t>& out);
  void Decode(std::span<const std::uint8_t> in, Decoded& out);
  // Decode up to the end of in or of the first subnegotiation completed in
  // it, whichever comes first: gives the bytes taken. A layer above that acts
  // on subnegotiations does so in order with the negotiations around them.
  std::size_t DecodeSome(std::span<const std::uint8_t> in, Decoded& out);

  bool LocalEnabled(std::uint8_t option) const { return local_[option] == State::kYes; }
  bool RemoteEnabled(std::uint8_t option) const { return remote_[option] == State::kYes; }
  // Neither agreed nor refused yet counts as not refused.
  bool LocalRefused(std::uint8_t option) const { return local_[option] == State::kNo; }
  bool RemoteRefused(std::uint8_t option) const { return remote_[option] == State::kNo; }
  // The peer acts on an option this end asked it for (it subnegotiates it)
  // without having said WILL: a DO still unanswered is taken as agreed. A
  // peer that meant to ask for the option itself may take our DO for the
  // answer to its own WILL and never send that WILL. An option refused or
  // never asked for stays off.
  void TakeRemoteAsAgreed(std::uint8_t option) {
    if (remote_[option] == State::kWantYes) remote_[option] = State::kYes;
  }

 private:
  enum class State : std::uint8_t { kNo, kYes, kWantYes };
  enum class Parse : std::uint8_t { kData, kIac, kVerb, kSbOption, kSbValue, kSbIac };

  void Negotiate(std::uint8_t verb, std::uint8_t option, std::vector<std::uint8_t>& replies);
  void TakeData(std::uint8_t byte, Decoded& out);

  State local_[256] = {};
  State remote_[256] = {};
  bool refusedLocal_[256] = {};   // WONT sent for an option this end never performs
  bool refusedRemote_[256] = {};  // DONT sent for an option this end never wants
  bool supportsLocal_[256] = {};
  bool acceptsRemote_[256] = {};

  Parse parse_ = Parse::kData;
  std::uint8_t verb_ = 0;
  bool lastDataWasCr_ = false;
  bool sbOverflow_ = false;
  Subnegotiation sb_;
};

}  // namespace torvik::telnet
