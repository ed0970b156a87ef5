// tx_buffer.h - a serial line's transmit buffer and its flush policy.
//
// The bytes that the program sends wait here until the line writes them out
// in one block. The policy that keeps large screens in large writes while an
// interactive prompt never sits in the buffer: write out when the buffer is
// full, and whenever the program is about to wait (the waiter and the lines'
// own waits flush before they sleep), on drain and at the end. Asking the
// status never writes anything out, so a colour code or a hook run between
// two bytes costs no system call.
//
// Writing out goes through a callback that makes one non-blocking system
// call; what the system does not take stays buffered, in order.
//
// The buffer is bounded twice. Its capacity is the room for the program's
// data: the status shows room while less than that waits. Its limit bounds
// everything queued, data and the line's own commands and answers to the
// peer together: Append refuses what would pass it, so a peer that keeps
// asking and never reads cannot make it grow (the line stops reading from
// such a peer well before, see buffered_line.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/serial/serial_line.h"

namespace torvik {

inline constexpr std::size_t kTxBufferSize = 4096;
inline constexpr std::size_t kTxQueueLimit = 4 * kTxBufferSize;

class TxBuffer {
 public:
  enum class WriteResult { kEmpty, kBlocked, kFailed };

  explicit TxBuffer(std::size_t capacity = kTxBufferSize, std::size_t limit = kTxQueueLimit)
      : capacity_(capacity), limit_(limit) {}

  bool HasRoom() const { return Size() < capacity_; }
  // Data that fits before the buffer is full (0 once it is).
  std::size_t Room() const { return HasRoom() ? capacity_ - Size() : 0; }
  bool Full() const { return Size() >= capacity_; }
  bool Empty() const { return Size() == 0; }
  std::size_t Size() const { return bytes_.size() - head_; }
  // What may still be queued before the limit.
  std::size_t Headroom() const { return limit_ - Size(); }

  // The bytes whole, or none of them (false) when they would pass the limit.
  // May pass the capacity by what one call appends (an escape, a command).
  bool Append(std::span<const std::uint8_t> bytes);
  // One byte of data, the commonest case: false when it would pass the limit.
  bool Append(std::uint8_t byte) {
    if (Headroom() == 0) return false;
    bytes_.push_back(byte);
    return true;
  }
  // What is buffered now must survive DiscardUnkept (line commands queued
  // behind data keep their place; only data after the last one is dropped).
  void KeepAll() { kept_ = Size(); }
  void DiscardUnkept();
  void Clear();

  // writeSome(data, size) makes one system call and gives the bytes taken,
  // 0 when the system would block, or -1 when the line has failed.
  template <class WriteSome>
  WriteResult WriteOut(WriteSome&& writeSome);

  const LineCounters& Counters() const { return counters_; }

 private:
  void Consume(std::size_t n);

  std::size_t capacity_;
  std::size_t limit_;
  std::vector<std::uint8_t> bytes_;
  std::size_t head_ = 0;
  std::size_t kept_ = 0;
  LineCounters counters_;
};

template <class WriteSome>
TxBuffer::WriteResult TxBuffer::WriteOut(WriteSome&& writeSome) {
  while (!Empty()) {
    const std::size_t size = Size();
    const long taken = writeSome(bytes_.data() + head_, size);
    if (taken < 0) return WriteResult::kFailed;
    if (taken == 0) return WriteResult::kBlocked;
    ++counters_.writeCalls;
    counters_.bytesWritten += static_cast<std::uint64_t>(taken);
    Consume(static_cast<std::size_t>(taken));
    // A short write means the system's buffer is full: asking again now
    // would only cost a call that moves nothing.
    if (static_cast<std::size_t>(taken) < size) return WriteResult::kBlocked;
  }
  return WriteResult::kEmpty;
}

}  // namespace torvik
