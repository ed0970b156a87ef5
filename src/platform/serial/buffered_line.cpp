// buffered_line.cpp - the buffers, waits and status shared by both backends.
#include "platform/serial/buffered_line.h"

#include <algorithm>
#include <cerrno>

#include "platform/serial/fossil.h"
#include "platform/signals.h"

namespace torvik {

BufferedLine::~BufferedLine() { CloseDescriptor(); }

void BufferedLine::CloseDescriptor() { fd_.Close(); }

void BufferedLine::MarkGone() {
  gone_ = true;
  tx_.Clear();
  OnGone();
}

void BufferedLine::MarkGoneOnError(int error) {
  if (IsGoneError(error)) MarkGone();
}

void BufferedLine::AppendReceived(std::span<const std::uint8_t> bytes) { rx_.Append(bytes); }

void BufferedLine::DiscardReceived() { rx_.Clear(); }

std::size_t BufferedLine::ReadBudgetLeft(TimePoint now) const {
  return now - windowStart_ >= kReadWindow ? kReadBudget : kReadBudget - readInWindow_;
}

int BufferedLine::ReadWakeMs(TimePoint now) const {
  if (!HasRoomForInput() || ReadBudgetLeft(now) > 0) return kReadWakeMs;
  // Paced: awake again when the window has passed, to read on.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(windowStart_ + kReadWindow - now);
  return static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(left.count(), 1, kReadWakeMs));
}

void BufferedLine::ReadAvailable() {
  const TimePoint now = std::chrono::steady_clock::now();
  if (ReadBudgetLeft(now) == kReadBudget) {
    windowStart_ = now;
    readInWindow_ = 0;
  }
  // Never more than the ring has room for, nor than the window's budget: the
  // rest waits in the system.
  while (HasRoomForInput() && readInWindow_ < kReadBudget) {
    std::uint8_t block[kReadBlock];
    const std::size_t size = std::min({sizeof block, rx_.Free(), kReadBudget - readInWindow_});
    const ssize_t got = ReadSome(block, size);
    if (got < 0) {
      if (errno != EAGAIN && errno != EINTR) MarkGoneOnError(errno);
      return;
    }
    if (got == 0) {
      MarkGone();  // hung up: a pty whose other end closed, a server that closed
      return;
    }
    readInWindow_ += static_cast<std::size_t>(got);
    Receive(std::span(block, static_cast<std::size_t>(got)));
    if (static_cast<std::size_t>(got) < size) return;
  }
}

bool BufferedLine::QueueOwnBytes(std::span<const std::uint8_t> bytes) {
  if (tx_.Append(bytes)) return true;
  FlushOutput();
  return tx_.Append(bytes);
}

std::uint16_t BufferedLine::Status() {
  if (tx_.NoteStatus()) FlushOutput();
  const auto now = std::chrono::steady_clock::now();
  if (tx_.Polling() || now - lastRefresh_ >= kStatusRefreshInterval) {
    lastRefresh_ = now;
    ReadAvailable();
    if (!gone_) RefreshCarrier();
  }
  std::uint16_t status = kStatusAlwaysSet;
  if (!rx_.Empty()) status |= kStatusDataReady;
  if (gone_) return status | kStatusRoom | kStatusOutputEmpty;  // no carrier; sends are dropped
  if (carrier_) status |= kStatusCarrier;
  if (tx_.HasRoom()) status |= kStatusRoom;
  if (tx_.Empty() && SystemQueued() == 0) status |= kStatusOutputEmpty;
  return status;
}

void BufferedLine::FlushOutput() {
  if (gone_) return;
  const auto result = tx_.WriteOut([this](const std::uint8_t* data, std::size_t size) -> long {
    for (;;) {
      const ssize_t written = WriteSome(data, size);
      if (written >= 0) return written;
      if (errno == EINTR) continue;
      if (errno == EAGAIN) return 0;
      return -1;
    }
  });
  if (result == TxBuffer::WriteResult::kFailed) {
    MarkGoneOnError(errno);
    // An error that leaves the device in place (a framing fault of the
    // driver) would repeat on every write: drop the block rather than hang.
    tx_.Clear();
  }
}

std::size_t BufferedLine::QueuedOutput() const { return gone_ ? 0 : tx_.Size() + SystemQueued(); }

std::optional<std::uint8_t> BufferedLine::Read() {
  for (;;) {
    if (!rx_.Empty()) return rx_.Take();
    if (gone_ || PendingSignal() != 0) return std::nullopt;  // a signal: the program has it to act on
    FlushOutput();
    if (gone_) return std::nullopt;
    const TimePoint now = std::chrono::steady_clock::now();
    pollfd fd{fd_.get(), static_cast<short>((TakesInput(now) ? POLLIN : 0) | (tx_.Empty() ? 0 : POLLOUT)), 0};
    if (::poll(&fd, 1, ReadWakeMs(now)) <= 0) continue;
    if ((fd.revents & POLLOUT) != 0) FlushOutput();
    if ((fd.revents & (POLLIN | POLLHUP | POLLERR)) != 0) ReadAvailable();
    if ((fd.revents & POLLNVAL) != 0) MarkGone();
  }
}

void BufferedLine::AwaitOutput(int timeoutMs) {
  FlushOutput();
  if (gone_) return;
  // Only POLLOUT: unread input must not wake a writer over and over.
  pollfd fd{fd_.get(), static_cast<short>(tx_.Empty() ? 0 : POLLOUT), 0};
  ::poll(&fd, 1, timeoutMs);
  if ((fd.revents & POLLOUT) != 0) FlushOutput();
  if ((fd.revents & (POLLHUP | POLLERR)) != 0) ReadAvailable();
}

void BufferedLine::AddPollDescriptors(std::vector<pollfd>& fds) const {
  if (gone_) return;
  // Input the line does not take now would only wake the waiter over and over.
  const short input = TakesInput(std::chrono::steady_clock::now()) ? POLLIN : 0;
  fds.push_back(pollfd{fd_.get(), static_cast<short>(input | (tx_.Empty() ? 0 : POLLOUT)), 0});
}

}  // namespace torvik
