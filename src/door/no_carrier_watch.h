// no_carrier_watch.h - the modem's word that the caller has gone, found among
// the keys of a line without carrier detect.
//
// On a line whose carrier says nothing (a ",local" name, a pty, a network
// port whose server never reports it) only the modem tells that the call has
// ended: its result "NO CARRIER", a line of its own (CR LF, the text, CR LF)
// sent in one burst. The watch takes the line's bytes with the tick each was
// read at and gives back the keys. A line end, and what follows it for as
// long as it could still be that result, is held back until it is told apart:
// a byte that does not fit, or a gap of more than kResultGapTicks (a person
// typing), lets it go as keys, in order. "NO CARRIER" after a line end (any
// letter case; what follows it on the line, as with the dialer's results, does
// not matter) is the result: none of it is a key, the watch reports the
// carrier lost, and every byte after it is dropped, since what a modem in
// command state sends then is its echo of the door's own output. A caller who
// types the text after Enter as fast as a modem would only ends their own
// call.
//
// Numeric results (V0) cannot be told from keys and are not looked for.
//
// Pure: bytes and ticks in, keys out; at most a dozen bytes held and as many
// keys waiting.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

namespace torvik {

// The modem's result for a call that has ended.
inline constexpr char kNoCarrierText[] = "NO CARRIER";
// A result's bytes follow each other at the line's rate (33 ms apart at 300
// bit/s); a pause longer than this many ticks (110 ms) is a person typing.
inline constexpr std::int32_t kResultGapTicks = 2;

class NoCarrierWatch {
 public:
  // One byte from the line, read at tick.
  void Take(std::uint8_t byte, std::int32_t tick);
  // Lets what is held go as keys once the gap since its last byte has passed.
  void Advance(std::int32_t tick);
  // Lets everything held go as keys at once (the line tells its carrier now).
  void Release();
  // Forgets what was held, the keys waiting and the carrier lost.
  void Clear();

  bool KeyReady() const { return !keys_.empty(); }
  std::uint8_t NextKey();  // only when KeyReady
  bool CarrierLost() const { return lost_; }
  std::size_t Held() const { return held_.size(); }
  // The tick from which Advance lets what is held go (only while Held()).
  std::int32_t ReleaseTick() const { return lastTick_ + kResultGapTicks + 1; }

 private:
  // A byte that is no part of a result held now: a key, or a new start.
  void TakeFree(std::uint8_t byte);

  std::string held_;         // line ends, then the part of the text matched so far
  std::size_t matched_ = 0;  // characters of kNoCarrierText in held_
  std::int32_t lastTick_ = 0;
  std::deque<std::uint8_t> keys_;
  bool lost_ = false;
};

}  // namespace torvik
