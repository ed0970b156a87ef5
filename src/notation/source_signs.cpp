// source_signs.cpp - a source's LF line ends and UTF-8, read off its bytes.
#include "notation/source_signs.h"

#include "support/ascii.h"

namespace torvik {
namespace {

constexpr std::uint8_t kFirstNonAscii = 0x80;
constexpr std::uint8_t kLowestContinuation = 0x80;
constexpr std::uint8_t kHighestContinuation = 0xBF;

// What a lead byte opens: how many continuation bytes follow, and the range
// of the first of them (the others take the whole continuation range).
// Overlong forms, surrogates and code points past U+10FFFF are refused by
// those ranges, as UTF-8 itself refuses them.
struct LeadByte {
  std::uint8_t first;
  std::uint8_t last;
  unsigned continuations;
  std::uint8_t nextLow;
  std::uint8_t nextHigh;
};
constexpr LeadByte kLeadBytes[] = {
    {0xC2, 0xDF, 1, 0x80, 0xBF}, {0xE0, 0xE0, 2, 0xA0, 0xBF}, {0xE1, 0xEC, 2, 0x80, 0xBF}, {0xED, 0xED, 2, 0x80, 0x9F},
    {0xEE, 0xEF, 2, 0x80, 0xBF}, {0xF0, 0xF0, 3, 0x90, 0xBF}, {0xF1, 0xF3, 3, 0x80, 0xBF}, {0xF4, 0xF4, 3, 0x80, 0x8F},
};

}  // namespace

void SourceSigns::Feed(std::string_view bytes) noexcept {
  for (char c : bytes) {
    if (ended_) return;
    Step(static_cast<std::uint8_t>(c));
  }
}

void SourceSigns::Step(std::uint8_t byte) noexcept {
  if (byte == static_cast<std::uint8_t>(kCtrlZ)) {
    ended_ = true;  // a character it cuts off stays pending, as at the end of the file
    return;
  }
  if (byte == static_cast<std::uint8_t>(kLineFeed) && !afterCarriageReturn_) loneLineFeeds_ = true;
  afterCarriageReturn_ = byte == static_cast<std::uint8_t>(kCarriageReturn);

  if (pending_ != 0) {
    if (byte >= nextLow_ && byte <= nextHigh_) {
      nextLow_ = kLowestContinuation;
      nextHigh_ = kHighestContinuation;
      if (--pending_ == 0) ++utf8Characters_;
      return;
    }
    notUtf8_ = true;
    pending_ = 0;  // the byte is read afresh
  }
  if (byte < kFirstNonAscii) return;
  for (const LeadByte& lead : kLeadBytes) {
    if (byte >= lead.first && byte <= lead.last) {
      pending_ = lead.continuations;
      nextLow_ = lead.nextLow;
      nextHigh_ = lead.nextHigh;
      return;
    }
  }
  notUtf8_ = true;  // a continuation byte alone, C0, C1 or F5 and up
}

}  // namespace torvik
