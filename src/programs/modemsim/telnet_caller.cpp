// telnet_caller.cpp - the person's telnet session: keys in, screen bytes out.
#include "programs/modemsim/telnet_caller.h"

#include "support/ascii.h"

namespace torvik::modemsim {
namespace {}  // namespace

TelnetCaller::TelnetCaller()
    : telnet_({telnet::kBinary, telnet::kEcho, telnet::kSuppressGoAhead}, {telnet::kBinary, telnet::kSuppressGoAhead}) {
}

void TelnetCaller::Open(std::vector<std::uint8_t>& out) { telnet_.Open(out); }

void TelnetCaller::Decode(std::span<const std::uint8_t> in, std::vector<std::uint8_t>& keys,
                          std::vector<std::uint8_t>& replies) {
  scratch_.data.clear();
  scratch_.replies.clear();
  scratch_.subnegotiations.clear();
  telnet_.Decode(in, scratch_);
  replies.insert(replies.end(), scratch_.replies.begin(), scratch_.replies.end());
  for (std::uint8_t byte : scratch_.data) {
    // The second byte of a CR LF or CR NUL Enter is not a key of its own.
    const bool secondOfEnter = afterCr_ && (byte == kLineFeed || byte == kNul);
    afterCr_ = byte == kCarriageReturn;
    if (!secondOfEnter) keys.push_back(byte);
  }
}

void TelnetCaller::Encode(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>& out) {
  for (std::uint8_t byte : bytes) telnet_.EncodeData(byte, out);
}

}  // namespace torvik::modemsim
