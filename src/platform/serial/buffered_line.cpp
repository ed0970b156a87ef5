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

std::size_t BufferedLine::ReadBudgetLeft(LineTime now) const {
  return now - windowStart_ >= kReadWindow ? kReadBudget : kReadBudget - readInWindow_;
}

int BufferedLine::ReadWakeMs(LineTime now) const {
  if (!HasRoomForInput() || ReadBudgetLeft(now) > 0) return kReadWakeMs;
  // Paced: awake again when the window has passed, to read on.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(windowStart_ + kReadWindow - now);
  return static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(left.count(), 1, kReadWakeMs));
}

void BufferedLine::ReadAvailable(LineTime now) {
  if (ReadBudgetLeft(now) == kReadBudget) {
    windowStart_ = now;
    readInWindow_ = 0;
  }
  paced_ = false;
  // Never more than the ring has room for, nor than the window's budget: the
  // rest waits in the system.
  while (HasRoomForInput()) {
    if (readInWindow_ >= kReadBudget) {
      paced_ = true;  // and mayRead_ stays: the rest is read once the window has passed
      return;
    }
    std::uint8_t block[kReadBlock];
    const std::size_t size = std::min({sizeof block, rx_.Free(), kReadBudget - readInWindow_});
    const ssize_t got = ReadSome(block, size);
    if (got < 0) {
      if (errno == EAGAIN) mayRead_ = false;
      if (errno != EAGAIN && errno != EINTR) MarkGoneOnError(errno);
      return;
    }
    if (got == 0) {
      MarkGone();  // hung up: a pty whose other end closed, a server that closed
      return;
    }
    tookIn_ = true;
    readInWindow_ += static_cast<std::size_t>(got);
    Receive(std::span(block, static_cast<std::size_t>(got)));
    if (static_cast<std::size_t>(got) < size) {
      mayRead_ = false;  // the system had no more
      return;
    }
  }
}

bool BufferedLine::QueueOwnBytes(std::span<const std::uint8_t> bytes) {
  if (tx_.Append(bytes)) return true;
  FlushOutput();
  return tx_.Append(bytes);
}

bool BufferedLine::Woken(std::span<const pollfd> fds, LineTime now) {
  sleptOn_ = false;
  roomCame_ = false;
  if (gone_) return false;
  tookIn_ = false;
  short revents = 0;
  for (const pollfd& fd : fds) {
    if (fd.fd == fd_.get()) revents = static_cast<short>(revents | fd.revents);
  }
  if ((revents & POLLNVAL) != 0) {
    MarkGone();
    return true;
  }
  if ((revents & POLLOUT) != 0) FlushOutput();
  // A hang-up or an error is learnt by reading: the read says which.
  if ((revents & (POLLIN | POLLHUP | POLLERR)) != 0) mayRead_ = true;
  if (paced_ && ReadBudgetLeft(now) == kReadBudget) paced_ = false;
  if (mayRead_ && HasRoomForInput() && !paced_) ReadAvailable(now);
  if (!gone_ && AsksCarrier() && now - lastCarrierAsk_ >= kCarrierAskInterval) {
    lastCarrierAsk_ = now;
    RefreshCarrier();
  }
  return tookIn_ || gone_;
}

int BufferedLine::WakeMs(bool drain, LineTime now) const {
  if (gone_) return -1;
  if (roomCame_) return 0;  // the loop that waits for room looks again first
  using std::chrono::milliseconds;
  milliseconds wake = milliseconds::max();
  if (paced_ && mayRead_ && HasRoomForInput()) {
    wake = std::min(wake, std::chrono::ceil<milliseconds>(windowStart_ + kReadWindow - now));
  }
  if (AsksCarrier())
    wake = std::min(wake, std::chrono::ceil<milliseconds>(lastCarrierAsk_ + kCarrierAskInterval - now));
  // Output still in the line's own buffer wakes the sleep through POLLOUT.
  if (drain && tx_.Empty() && systemMayHold_) wake = std::min(wake, milliseconds(kDrainLookMs));
  if (wake == milliseconds::max()) return -1;
  return static_cast<int>(std::max<milliseconds::rep>(wake.count(), 0));
}

bool BufferedLine::SystemHoldsOutput() {
  if (!systemMayHold_) return false;
  if (SystemQueued() != 0) return true;
  systemMayHold_ = false;
  SystemEmptied();
  return false;
}

std::uint16_t BufferedLine::Status() {
  if (sleptOn_) {
    // A loop of its own slept on the descriptor and did not say what woke
    // it: look, as a wake that found input would.
    mayRead_ = true;
    Woken({}, std::chrono::steady_clock::now());
  }
  // A read that left input in the system, and room for it now.
  if (mayRead_ && TakesInput()) ReadAvailable(std::chrono::steady_clock::now());
  std::uint16_t status = kStatusAlwaysSet;
  if (!rx_.Empty()) status |= kStatusDataReady;
  if (gone_) return status | kStatusRoom | kStatusOutputEmpty;  // no carrier; sends are dropped
  if (carrier_) status |= kStatusCarrier;
  if (tx_.HasRoom()) status |= kStatusRoom;
  if (tx_.Empty() && !SystemHoldsOutput()) status |= kStatusOutputEmpty;
  return status;
}

std::size_t BufferedLine::WriteRun(std::span<const std::uint8_t> bytes) {
  std::size_t taken = 0;
  while (taken < bytes.size()) {
    if (gone_) return bytes.size();  // dropped, as a gone line drops every byte
    if (!tx_.HasRoom()) {
      FlushOutput();
      if (!tx_.HasRoom()) break;
    }
    const std::size_t chunk = std::min(tx_.Room(), bytes.size() - taken);
    QueueData(bytes.subspan(taken, chunk));
    taken += chunk;
    if (tx_.Full()) FlushOutput();
  }
  return taken;
}

void BufferedLine::FlushOutput() {
  if (gone_) return;
  const bool hadRoom = tx_.HasRoom();
  const auto result = tx_.WriteOut([this](const std::uint8_t* data, std::size_t size) -> long {
    for (;;) {
      const ssize_t written = WriteSome(data, size);
      if (written > 0) systemMayHold_ = true;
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
  // A writer that waits for room may have asked just before this flush,
  // made by the waiter on its way to sleep: no event would tell it.
  if (!hadRoom && tx_.HasRoom()) roomCame_ = true;
}

std::size_t BufferedLine::QueuedOutput() const { return gone_ ? 0 : tx_.Size() + SystemQueued(); }

std::optional<std::uint8_t> BufferedLine::Read() {
  for (;;) {
    if (!rx_.Empty()) return rx_.Take();
    if (gone_ || PendingSignal() != 0) return std::nullopt;  // a signal: the program has it to act on
    FlushOutput();
    if (gone_) return std::nullopt;
    LineTime now = std::chrono::steady_clock::now();
    pollfd fd{fd_.get(), static_cast<short>((TakesInput() ? POLLIN : 0) | (tx_.Empty() ? 0 : POLLOUT)), 0};
    const int ready = ::poll(&fd, 1, ReadWakeMs(now));
    if (ready < 0) continue;
    now = std::chrono::steady_clock::now();
    Woken(std::span(&fd, 1), now);
  }
}

void BufferedLine::AwaitOutput(int timeoutMs) {
  FlushOutput();
  if (gone_) return;
  // Only POLLOUT: unread input must not wake a writer over and over. Output
  // that only the system holds gives no event when it has gone: look again soon.
  const bool ownOutput = !tx_.Empty();
  pollfd fd{fd_.get(), static_cast<short>(ownOutput ? POLLOUT : 0), 0};
  ::poll(&fd, 1, ownOutput || !systemMayHold_ ? timeoutMs : std::min(timeoutMs, kDrainLookMs));
  if ((fd.revents & POLLOUT) != 0) FlushOutput();
  if ((fd.revents & (POLLHUP | POLLERR)) != 0) {
    mayRead_ = true;
    if (HasRoomForInput() && !paced_) ReadAvailable(std::chrono::steady_clock::now());
  }
}

void BufferedLine::AddPollDescriptors(std::vector<pollfd>& fds) {
  if (gone_) return;
  sleptOn_ = true;
  // Input the line does not take now would only wake the waiter over and over.
  const short input = TakesInput() ? POLLIN : 0;
  fds.push_back(pollfd{fd_.get(), static_cast<short>(input | (tx_.Empty() ? 0 : POLLOUT)), 0});
}

}  // namespace torvik
