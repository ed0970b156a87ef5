// rx_buffer.h - a serial line's receive buffer: a ring of fixed size.
//
// Received bytes wait here until the program reads them. The space is taken
// once, when the buffer is made, and every byte read frees its place for the
// next one received, so a peer that keeps sending can never make it grow:
// what does not fit stays with the system (the tty's buffer, TCP's window)
// until the program has read enough.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace torvik {

inline constexpr std::size_t kRxBufferSize = 65536;

class RxBuffer {
 public:
  explicit RxBuffer(std::size_t capacity = kRxBufferSize) : bytes_(capacity) {}

  bool Empty() const { return size_ == 0; }
  std::size_t Size() const { return size_; }
  std::size_t Free() const { return bytes_.size() - size_; }
  // The bytes of space the buffer holds, read or not: fixed for its life.
  std::size_t Capacity() const { return bytes_.size(); }

  // Appends what fits, in order; gives how many bytes that was.
  std::size_t Append(std::span<const std::uint8_t> bytes);
  // The oldest byte, taken out; the buffer must not be empty.
  std::uint8_t Take();
  void Clear() {
    head_ = 0;
    size_ = 0;
  }

 private:
  std::vector<std::uint8_t> bytes_;
  std::size_t head_ = 0;  // the oldest byte
  std::size_t size_ = 0;
};

}  // namespace torvik
