// tx_buffer.cpp - the transmit buffer of a serial line.
#include "platform/serial/tx_buffer.h"

namespace torvik {

bool TxBuffer::Append(std::span<const std::uint8_t> bytes) {
  if (bytes.size() > Headroom()) return false;
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  return true;
}

void TxBuffer::DiscardUnkept() { bytes_.resize(head_ + kept_); }

void TxBuffer::Clear() {
  bytes_.clear();
  head_ = 0;
  kept_ = 0;
}

void TxBuffer::Consume(std::size_t n) {
  head_ += n;
  kept_ = kept_ > n ? kept_ - n : 0;
  if (head_ == bytes_.size()) {
    bytes_.clear();
    head_ = 0;
  } else if (head_ >= capacity_) {
    // Move the rest to the front now and then, so the vector stays near its capacity.
    bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(head_));
    head_ = 0;
  }
}

}  // namespace torvik
