// caller_terminal.h - what kind of terminal a person calls in with, and the
// board's bytes made fit for a VT one.
//
// The board's screens are written for BBS terminals (SyncTERM, qodem, ANSI-BBS):
// there ESC [2J also homes the cursor, and code page 437 is the character set,
// box drawing and all. A VT, xterm or Linux terminal (what telnet runs in)
// does neither, so every screen would start where the last one ended and the
// boxes would be junk. The translation, done only between modemsim's modem and
// the person's socket, sends code page 437 as UTF-8 and follows each ESC [2J
// with a cursor home (ESC [H); control bytes a terminal acts on (NUL, BEL, BS,
// TAB, LF, FF, CR, ESC) pass as they are, the other control bytes go out as
// their code-page-437 glyphs (a VT would take SO and SI for character-set
// shifts). Keys come back with DEL, the VT's Backspace, as BS. Pure: bytes in,
// bytes out, a clear split between two calls found all the same.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace torvik::modemsim {

// The caller-terminal setting: ask the terminal (telnet TERMINAL-TYPE), or
// take it for a VT one or a BBS one whatever it says.
enum class CallerTerminal : std::uint8_t { kAsk, kVt, kBbs };

// A terminal type name as TERMINAL-TYPE gives it, in either case: xterm*,
// vt1xx and vt2xx, linux, screen*, tmux*, rxvt* and their kin are VT
// terminals; every other name (syncterm, qodem, ansi, ansi-bbs, unknown) is
// taken for a BBS terminal, which gets the board's bytes as they are.
bool IsVtTerminalType(std::string_view name);

class VtTranslation {
 public:
  void ToTerminal(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>& out);
  static void FromTerminal(std::vector<std::uint8_t>& keys);

 private:
  std::size_t clearMatched_ = 0;  // bytes of ESC [2J seen so far
};

}  // namespace torvik::modemsim
