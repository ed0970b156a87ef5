// buffered_line.h - what both serial backends share: one descriptor, the
// line's own buffers, and the waits and status built on them.
//
// A BufferedLine owns one non-blocking descriptor (a tty or a socket) and
// closes it when it ends. Received bytes wait in a ring of the line's own
// (RxBuffer: fixed in size, its space reused, the rest left to the system);
// sent bytes wait in the TxBuffer and go out under its policy. Status(), Read(), FlushOutput(),
// AwaitOutput(), AddPollDescriptors(), Woken() and WakeMs() are the same for
// every backend and only ever sleep in poll(). A line once gone stays gone:
// it reads as carrier lost, drops what is sent to it, and offers no
// descriptor to sleep on.
//
// Status() makes no system call while the line knows the answer: input is
// read when a sleep on the descriptor reports it (Woken), or when a read has
// left some in the system; whether output has left is asked of the system
// only while its buffer may still hold some and the line's own is empty,
// and no longer once it has said none.
//
// A backend supplies the rest through the private hooks: the one system call
// that reads or writes, what a received block means (raw data, or telnet to
// decode), which errors mean the device or connection is no more, how carrier
// is refreshed, how much output the system still holds, and what to release
// when the line is gone. It keeps its own SetRate, Rate, Write, SetDtr and
// purges.
//
// Read() sleeps at most kReadWakeMs at a time and gives up once the program
// has caught a signal, so a line that never sends cannot hold it.
//
// Reading from the peer pauses while the receive ring is full, and while the
// transmit buffer has less than kAnswerHeadroom left before its limit: a peer
// whose requests call for answers faster than it reads them is then left to
// wait (its bytes stay with the system, TCP's window closes) until the
// answers have gone. A block read calls for at most about its own size in
// answers, so the limit is never reached by them.
//
// Reading also pauses once kReadBudget bytes have been read within one
// kReadWindow, until the window has passed. A peer that never stops sending
// requests that give no data (DO over and over, NOPs) would otherwise keep
// every read busy for as long as it sends: the program would spin on a core
// and never come back to its loop to see a signal or a deadline. Paced, each
// read returns after one budget, the descriptor is not offered for POLLIN
// until the window has passed, and the flood costs a few milliseconds a
// second. The budget is many times what the fastest serial line carries.
#pragma once

#include <poll.h>
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "platform/regular_file.h"
#include "platform/serial/rx_buffer.h"
#include "platform/serial/serial_line.h"
#include "platform/serial/tx_buffer.h"

namespace torvik {

// The longest that Read() sleeps before it looks for a signal again.
inline constexpr int kReadWakeMs = 50;
// Bytes read from the peer at a time.
inline constexpr std::size_t kReadBlock = 4096;
// The room for answers that a read must find left in the transmit buffer.
inline constexpr std::size_t kAnswerHeadroom = 2 * kReadBlock;
// The most read from the peer within one window: 640 KiB a second, where a
// serial line at 921,600 bit/s with every byte an escaped IAC brings 184 KB.
inline constexpr std::size_t kReadBudget = 4 * kReadBlock;
inline constexpr std::chrono::milliseconds kReadWindow{25};

class BufferedLine : public SerialLine {
 public:
  // Closes the descriptor. A backend flushes in its own destructor: by the
  // time this one runs, the hooks that write are gone.
  ~BufferedLine() override;
  BufferedLine(const BufferedLine&) = delete;
  BufferedLine& operator=(const BufferedLine&) = delete;

  std::uint16_t Status() final;
  // The run into the transmit buffer a room's worth at a time, written out
  // whenever it fills, until the system takes no more.
  std::size_t WriteRun(std::span<const std::uint8_t> bytes) final;
  std::optional<std::uint8_t> Read() final;
  void FlushOutput() final;
  void AwaitOutput(int timeoutMs) final;
  void AddPollDescriptors(std::vector<pollfd>& fds) final;
  bool Woken(std::span<const pollfd> fds, LineTime now) final;
  int WakeMs(bool drain, LineTime now) const final;
  LineCounters Counters() const final { return tx_.Counters(); }
  // Received bytes not read yet, and the space the receive buffer holds.
  std::size_t Unread() const { return rx_.Size(); }
  std::size_t ReceiveCapacity() const { return rx_.Capacity(); }
  std::size_t QueuedOutput() const final;
  bool Gone() const final { return gone_; }

 protected:
  explicit BufferedLine(FileDescriptor fd) : fd_(std::move(fd)) {}

  // What the descriptor holds, into the receive buffer (through Receive), as
  // far as the buffer has room and the window's budget goes.
  void ReadAvailable(LineTime now);
  // Fits: Receive never gives more data than the block that ReadSome read.
  void AppendReceived(std::span<const std::uint8_t> bytes);
  void DiscardReceived();
  // Appends the line's own bytes (a command, an answer); when the queue is
  // at its limit it writes out first, and bytes that still do not fit are
  // dropped. False when they were.
  bool QueueOwnBytes(std::span<const std::uint8_t> bytes);
  // The line is no more: what waits to be sent is dropped, OnGone() follows.
  void MarkGone();
  void MarkGoneOnError(int error);  // when IsGoneError(error)
  void CloseDescriptor();

  FileDescriptor fd_;  // empty once closed
  bool carrier_ = true;
  TxBuffer tx_;

 private:
  // One non-blocking read: the bytes read, 0 when the other end hung up, or
  // -1 with errno set.
  virtual ssize_t ReadSome(std::uint8_t* block, std::size_t size) = 0;
  // One non-blocking write: the bytes taken, or -1 with errno set.
  virtual ssize_t WriteSome(const std::uint8_t* data, std::size_t size) = 0;
  // A block that ReadSome brought; the backend appends the data in it.
  virtual void Receive(std::span<const std::uint8_t> block) = 0;
  // Data for the peer into the transmit buffer, as the backend sends it (a
  // device as it is, a network port escaped); never more than the buffer's
  // room at a time.
  virtual void QueueData(std::span<const std::uint8_t> bytes) { tx_.Append(bytes); }
  virtual bool IsGoneError(int error) const = 0;
  // Whether carrier is asked of the device rather than told by it (a
  // device with modem lines); RefreshCarrier asks, never on a gone line.
  virtual bool AsksCarrier() const { return false; }
  virtual void RefreshCarrier() {}
  // Bytes sent that the system still holds (the tty's buffer, the socket's).
  virtual std::size_t SystemQueued() const = 0;
  // The system has said it holds none: a device waits here for the last
  // bytes of its transmitter.
  virtual void SystemEmptied() {}
  virtual void OnGone() {}

  // There is room for the peer's bytes and their answers.
  bool HasRoomForInput() const { return !gone_ && rx_.Free() > 0 && tx_.Headroom() >= kAnswerHeadroom; }
  // What the window in force at now still lets the line read.
  std::size_t ReadBudgetLeft(LineTime now) const;
  // The peer's bytes may be read: room, and the window's budget not spent.
  bool TakesInput() const { return HasRoomForInput() && !paced_; }
  // How long Read() sleeps before it looks at the line again.
  int ReadWakeMs(LineTime now) const;
  // The system may still hold output: asked, and forgotten once it says no.
  bool SystemHoldsOutput();

  bool gone_ = false;
  RxBuffer rx_;
  LineTime windowStart_{};
  std::size_t readInWindow_ = 0;
  bool paced_ = false;          // the window's budget is spent until it passes
  bool mayRead_ = true;         // input may wait in the system
  bool sleptOn_ = false;        // a sleep on the descriptor has not been reported
  bool tookIn_ = false;         // a read since the last wake brought bytes or the hang-up
  bool roomCame_ = false;       // a write since the last wake made room where there was none
  bool systemMayHold_ = false;  // output written that the system may still hold
  LineTime lastCarrierAsk_{};
};

}  // namespace torvik
