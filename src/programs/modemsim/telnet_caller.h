// telnet_caller.h - a person's terminal on the caller's port: telnet in
// character mode, its terminal type asked, without I/O.
//
// The port is what a person reaches with telnet or a BBS terminal program
// (SyncTERM, qodem) to play the caller. This end offers to echo and to
// suppress go-ahead, so a telnet client sends each key as it is typed and
// shows only what the board sends back, and offers BINARY both ways, so the
// board's ANSI and AVATAR bytes pass as they are. Enter arrives from
// terminals as CR, CR LF or CR NUL; the board is given CR alone.
//
// Unless the setting says which, the terminal is asked its type (RFC 1091:
// DO TERMINAL-TYPE, then SB TERMINAL-TYPE SEND once it says WILL) and its
// first answer decides: a VT terminal gets the board's bytes translated
// (caller_terminal.h), a BBS terminal gets them as they are, and so does one
// that refuses, or does not answer within kTerminalTypeWaitMs. The board's
// bytes are held until it is decided (at most kMaxHeldBytes), so no screen
// goes out half translated. What was decided is told as a note.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/serial/telnet_codec.h"
#include "programs/modemsim/caller_terminal.h"
#include "programs/modemsim/hayes_modem.h"

namespace torvik::modemsim {

// A terminal that answers at all does so at once; a BBS terminal that does
// not know the option may say nothing.
inline constexpr Millis kTerminalTypeWaitMs = 1500;
// Past this much of the board's output, held while the type is asked, the
// terminal is taken for one that does not answer.
inline constexpr std::size_t kMaxHeldBytes = 64 * 1024;

// TERMINAL-TYPE's subnegotiation commands (RFC 1091).
inline constexpr std::uint8_t kTerminalTypeIs = 0;
inline constexpr std::uint8_t kTerminalTypeSend = 1;

class TelnetCaller {
 public:
  explicit TelnetCaller(CallerTerminal setting = CallerTerminal::kAsk);

  // The negotiation, sent once at connection.
  void Open(Millis now, std::vector<std::uint8_t>& out);
  // The person's keys; what to send back (negotiation answers, and the
  // board's bytes held until the type was known) is appended to out.
  void Decode(std::span<const std::uint8_t> in, Millis now, std::vector<std::uint8_t>& keys,
              std::vector<std::uint8_t>& out);
  // The board's bytes for the person's terminal.
  void Encode(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>& out);
  // Once the wait for an answer is over: a BBS terminal, the held bytes sent.
  void Advance(Millis now, std::vector<std::uint8_t>& out);
  std::optional<Millis> NextDeadline() const;

  bool Asking() const { return asking_; }
  bool TranslatesForVt() const { return vt_; }
  // Taken by the owner (who clears them).
  std::vector<std::string>& Notes() { return notes_; }

 private:
  void Decide(bool vt, std::string why, std::vector<std::uint8_t>& out);
  void Send(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>& out);

  telnet::Codec telnet_;
  telnet::Decoded scratch_;
  bool afterCr_ = false;
  bool asking_ = false;
  bool sendAsked_ = false;
  bool vt_ = false;
  Millis deadline_ = 0;
  std::vector<std::uint8_t> held_;
  VtTranslation translation_;
  std::vector<std::uint8_t> translated_;
  std::vector<std::string> notes_;
};

}  // namespace torvik::modemsim
