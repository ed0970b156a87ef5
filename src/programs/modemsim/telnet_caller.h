// telnet_caller.h - a person's terminal on the caller's port: telnet in
// character mode, without I/O.
//
// The port is what a person reaches with telnet or a BBS terminal program
// (SyncTERM, qodem) to play the caller. This end offers to echo and to
// suppress go-ahead, so a telnet client sends each key as it is typed and
// shows only what the board sends back, and offers BINARY both ways, so the
// board's ANSI and AVATAR bytes pass as they are. Enter arrives from
// terminals as CR, CR LF or CR NUL; the board is given CR alone.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "platform/serial/telnet_codec.h"

namespace torvik::modemsim {

class TelnetCaller {
 public:
  TelnetCaller();

  // The negotiation, sent once at connection.
  void Open(std::vector<std::uint8_t>& out);
  // The person's keys, and the negotiation answers to send back.
  void Decode(std::span<const std::uint8_t> in, std::vector<std::uint8_t>& keys, std::vector<std::uint8_t>& replies);
  void Encode(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>& out);

 private:
  telnet::Codec telnet_;
  telnet::Decoded scratch_;
  bool afterCr_ = false;
};

}  // namespace torvik::modemsim
