// telnet_caller.cpp - the person's telnet session: its terminal type, keys in, screen bytes out.
#include "programs/modemsim/telnet_caller.h"

#include <utility>

#include "support/ascii.h"
#include "support/escaped_text.h"

namespace torvik::modemsim {
namespace {

// Runs one telnet session between a person's terminal and the board, and decides whether the
// board's bytes are translated for a VT terminal. While asking_ is set, Encode only gathers output
// in held_. Decide ends that state, from an answer or refusal seen in Decode, from the deadline in
// Advance, or from too much held output, and then flushes held_ through Send. Open must come
// first, since it sets the deadline that Advance compares with.
telnet::Codec CodecFor(CallerTerminal setting) {
  if (setting == CallerTerminal::kAsk) {
    return telnet::Codec({telnet::kBinary, telnet::kEcho, telnet::kSuppressGoAhead},
                         {telnet::kBinary, telnet::kSuppressGoAhead, telnet::kTerminalType});
  }
  return telnet::Codec({telnet::kBinary, telnet::kEcho, telnet::kSuppressGoAhead},
                       {telnet::kBinary, telnet::kSuppressGoAhead});
}

}  // namespace

TelnetCaller::TelnetCaller(CallerTerminal setting)
    : telnet_(CodecFor(setting)), asking_(setting == CallerTerminal::kAsk), vt_(setting == CallerTerminal::kVt) {}

void TelnetCaller::Open(Millis now, std::vector<std::uint8_t>& out) {
  telnet_.Open(out);
  // Opened at 10000, the wait ends at 11500: Advance does nothing at 11499 and decides at 11500.
  deadline_ = now + kTerminalTypeWaitMs;
  if (!asking_) {
    notes_.push_back(vt_ ? "the caller's terminal is taken for a VT one (caller-terminal vt)"
                         : "the caller's terminal is taken for a BBS one (caller-terminal bbs)");
  }
}

void TelnetCaller::Decode(std::span<const std::uint8_t> in, Millis now, std::vector<std::uint8_t>& keys,
                          std::vector<std::uint8_t>& out) {
  scratch_.data.clear();
  scratch_.replies.clear();
  scratch_.subnegotiations.clear();
  telnet_.Decode(in, scratch_);
  out.insert(out.end(), scratch_.replies.begin(), scratch_.replies.end());
  // Settled before the keys are handled, so keys that arrive in the same read as the answer
  // already follow the new vt_. The first usable answer ends the loop.
  if (asking_) {
    for (const telnet::Subnegotiation& sb : scratch_.subnegotiations) {
      if (sb.option != telnet::kTerminalType || sb.value.empty() || sb.value[0] != kTerminalTypeIs) continue;
      const std::string name(sb.value.begin() + 1, sb.value.end());
      const bool vt = IsVtTerminalType(name);
      Decide(vt, "the caller's terminal is " + VisibleText(name), out);
      break;
    }
  }
  // asking_ is tested again because the loop above may just have decided. sendAsked_ keeps the
  // request to one per session, though this runs on every read.
  if (asking_ && telnet_.RemoteRefused(telnet::kTerminalType)) {
    Decide(false, "the caller's terminal does not tell its type", out);
  } else if (asking_ && !sendAsked_ && telnet_.RemoteEnabled(telnet::kTerminalType)) {
    sendAsked_ = true;
    const std::uint8_t send[] = {kTerminalTypeSend};
    telnet::Codec::EncodeSubnegotiation(telnet::kTerminalType, send, out);
  }
  std::vector<std::uint8_t> typed;
  // afterCr_ lasts between calls, so a CR ending one read still swallows the LF that starts the
  // next. CR LF LF gives CR and one LF, because the first LF resets the flag.
  for (std::uint8_t byte : scratch_.data) {
    // The second byte of a CR LF or CR NUL Enter is not a key of its own.
    const bool secondOfEnter = afterCr_ && (byte == kLineFeed || byte == kNul);
    afterCr_ = byte == kCarriageReturn;
    if (!secondOfEnter) typed.push_back(byte);
  }
  // Works on typed rather than keys, so keys the caller had already gathered are not translated
  // again.
  if (vt_) VtTranslation::FromTerminal(typed);
  keys.insert(keys.end(), typed.begin(), typed.end());
  Advance(now, out);
}

void TelnetCaller::Encode(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>& out) {
  if (!asking_) {
    Send(bytes, out);
    return;
  }
  held_.insert(held_.end(), bytes.begin(), bytes.end());
  // Exactly 65536 bytes are still held; one more decides, and the bytes just added go out with the
  // rest, in order.
  if (held_.size() > kMaxHeldBytes) Decide(false, "the caller's terminal has not told its type", out);
}

void TelnetCaller::Advance(Millis now, std::vector<std::uint8_t>& out) {
  if (asking_ && now >= deadline_) Decide(false, "the caller's terminal has not told its type", out);
}

std::optional<Millis> TelnetCaller::NextDeadline() const {
  if (!asking_) return std::nullopt;
  return deadline_;
}

void TelnetCaller::Decide(bool vt, std::string why, std::vector<std::uint8_t>& out) {
  asking_ = false;
  vt_ = vt;
  notes_.push_back(std::move(why) + (vt ? ": a VT terminal, sent code page 437 as UTF-8 and a cursor home after "
                                          "each clear screen"
                                        : ": sent the board's bytes as they are"));
  // Cleared after the move because a moved-from vector has no guaranteed contents.
  std::vector<std::uint8_t> held = std::move(held_);
  held_.clear();
  Send(held, out);
}

void TelnetCaller::Send(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>& out) {
  std::span<const std::uint8_t> data = bytes;
  if (vt_) {
    translated_.clear();
    translation_.ToTerminal(bytes, translated_);
    data = translated_;
  }
  for (std::uint8_t byte : data) telnet_.EncodeData(byte, out);
}

}  // namespace torvik::modemsim
