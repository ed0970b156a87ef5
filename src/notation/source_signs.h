// source_signs.h - what the bytes of a notation source say about how it was
// saved, for the compiler's warnings: line ends of LF alone (a Linux editor's:
// the whole source is then one line, which callers see as a staircase and
// which stops at 255 characters), and text that reads as UTF-8 rather than
// the board's code page 437 (box drawing would reach callers as junk).
//
// Fed the source's bytes in blocks as they are read, up to a Ctrl-Z (which
// ends a source): a sign split between two blocks is seen whole. Pure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace torvik {

class SourceSigns {
 public:
  void Feed(std::string_view bytes) noexcept;

  // A LF without a CR before it.
  bool LoneLineFeeds() const noexcept { return loneLineFeeds_; }
  // At least one character of two to four bytes of well-formed UTF-8 (a
  // byte-order mark among them), and no byte from 0x80 up outside one. Code
  // page 437 text almost never passes: its box drawing and letters stand
  // in runs that UTF-8 forbids ("\xC4\xC4", a line of two).
  bool LooksLikeUtf8() const noexcept { return utf8Characters_ > 0 && !notUtf8_ && pending_ == 0; }

 private:
  void Step(std::uint8_t byte) noexcept;  // one byte of the UTF-8 reading

  bool ended_ = false;  // a Ctrl-Z was read
  bool afterCarriageReturn_ = false;
  bool loneLineFeeds_ = false;
  // The UTF-8 character under way: continuation bytes still to come, and the
  // range the next one must fall in (narrower after E0, ED, F0 and F4).
  unsigned pending_ = 0;
  std::uint8_t nextLow_ = 0x80;
  std::uint8_t nextHigh_ = 0xBF;
  std::size_t utf8Characters_ = 0;
  bool notUtf8_ = false;
};

}  // namespace torvik
