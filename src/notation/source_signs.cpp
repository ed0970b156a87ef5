// source_signs.cpp - a source's LF line ends and UTF-8, read off its bytes.
#include "notation/source_signs.h"

#include <cstring>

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

// Eight bytes all below 0x80: nothing for the UTF-8 reading while no
// character is under way. Most of a source is such text.
bool AsciiWord(const char* at) noexcept {
  constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
  std::uint64_t word;
  std::memcpy(&word, at, sizeof word);
  return (word & kHighBits) == 0;
}

}  // namespace

void SourceSigns::Feed(std::string_view bytes) noexcept {
  if (ended_) return;
  // A Ctrl-Z ends the source: a character it cuts off stays pending, as at
  // the end of the file.
  const std::size_t ctrlZ = bytes.find(kCtrlZ);
  if (ctrlZ != std::string_view::npos) bytes = bytes.substr(0, ctrlZ);

  // Line ends and UTF-8 are read apart, each skipping what tells it nothing,
  // and not at all once it has its answer.
  if (!loneLineFeeds_) {
    for (std::size_t lf = bytes.find(kLineFeed); lf != std::string_view::npos; lf = bytes.find(kLineFeed, lf + 1)) {
      const bool afterCr = lf > 0 ? bytes[lf - 1] == kCarriageReturn : afterCarriageReturn_;
      if (!afterCr) {
        loneLineFeeds_ = true;
        break;
      }
    }
  }
  if (!bytes.empty()) afterCarriageReturn_ = bytes.back() == kCarriageReturn;
  if (!notUtf8_) {
    const char* at = bytes.data();
    const char* end = at + bytes.size();
    while (at != end && !notUtf8_) {
      if (pending_ == 0 && static_cast<std::size_t>(end - at) >= sizeof(std::uint64_t) && AsciiWord(at)) {
        at += sizeof(std::uint64_t);
        continue;
      }
      Step(static_cast<std::uint8_t>(*at++));
    }
  }
  if (ctrlZ != std::string_view::npos) ended_ = true;
}

void SourceSigns::Step(std::uint8_t byte) noexcept {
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
