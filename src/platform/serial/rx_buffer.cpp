// rx_buffer.cpp - the receive ring of a serial line.
#include "platform/serial/rx_buffer.h"

#include <algorithm>
#include <cstring>

namespace torvik {

std::size_t RxBuffer::Append(std::span<const std::uint8_t> bytes) {
  const std::size_t count = std::min(bytes.size(), Free());
  if (count == 0) return 0;  // an empty span may hold no pointer at all, not even for memcpy
  const std::size_t tail = (head_ + size_) % bytes_.size();
  // In at most two pieces: up to the end of the space, then from its start.
  const std::size_t first = std::min(count, bytes_.size() - tail);
  std::memcpy(bytes_.data() + tail, bytes.data(), first);
  std::memcpy(bytes_.data(), bytes.data() + first, count - first);
  size_ += count;
  return count;
}

std::uint8_t RxBuffer::Take() {
  const std::uint8_t byte = bytes_[head_];
  head_ = (head_ + 1) % bytes_.size();
  --size_;
  return byte;
}

}  // namespace torvik
