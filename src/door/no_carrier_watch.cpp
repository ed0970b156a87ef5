// no_carrier_watch.cpp - the NO CARRIER result told apart from keys.
#include "door/no_carrier_watch.h"

#include <cctype>
#include <string_view>

#include "platform/console/console.h"

namespace torvik {
namespace {

constexpr std::string_view kText = kNoCarrierText;
// CR LF before the text, as a modem sends it; a longer run of line ends
// keeps only its last two held, the ones before are keys.
constexpr std::size_t kHeldLineEnds = 2;

bool IsLineEnd(std::uint8_t byte) { return byte == kCarriageReturn || byte == kLineFeed; }

}  // namespace

void NoCarrierWatch::Take(std::uint8_t byte, std::int32_t tick) {
  if (lost_) return;
  Advance(tick);
  lastTick_ = tick;
  if (held_.empty()) {
    TakeFree(byte);
    return;
  }
  if (matched_ < kText.size() && std::toupper(byte) == kText[matched_]) {
    held_.push_back(static_cast<char>(byte));
    if (++matched_ == kText.size()) {
      lost_ = true;
      held_.clear();
      keys_.clear();  // anything typed just before the caller went is no answer now
    }
    return;
  }
  if (matched_ == 0 && IsLineEnd(byte)) {
    if (held_.size() == kHeldLineEnds) {
      keys_.push_back(static_cast<std::uint8_t>(held_.front()));
      held_.erase(0, 1);
    }
    held_.push_back(static_cast<char>(byte));
    return;
  }
  Release();
  TakeFree(byte);
}

void NoCarrierWatch::TakeFree(std::uint8_t byte) {
  if (IsLineEnd(byte)) {
    held_.push_back(static_cast<char>(byte));
  } else {
    keys_.push_back(byte);
  }
}

void NoCarrierWatch::Advance(std::int32_t tick) {
  if (!held_.empty() && tick - lastTick_ > kResultGapTicks) Release();
}

void NoCarrierWatch::Release() {
  for (char c : held_) keys_.push_back(static_cast<std::uint8_t>(c));
  held_.clear();
  matched_ = 0;
}

void NoCarrierWatch::Clear() {
  held_.clear();
  matched_ = 0;
  keys_.clear();
  lost_ = false;
}

std::uint8_t NoCarrierWatch::NextKey() {
  const std::uint8_t key = keys_.front();
  keys_.pop_front();
  return key;
}

}  // namespace torvik
