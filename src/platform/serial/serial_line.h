// serial_line.h - one open serial line, whichever way it is reached.
//
// Both backends answer the same calls: TermiosLine (a local device through
// termios) and Rfc2217Line (a network serial port). The status word of
// fossil.h is the common currency: carrier, data ready, room, output empty,
// and 0x0008 always set.
//
// A status ask costs nothing: it reads what the line already knows. The
// line learns from the system when the program's sleep in poll() says that
// something happened on its descriptor (Woken), and asks the system only
// where it must: a device's DCD at most once a second (WakeMs says when the
// next ask is due), and whether output the system held has left once the
// line's own buffer is empty. A loop that sleeps on the descriptor without
// reporting what woke it gets the same: the next status ask then looks.
//
// Output goes through a transmit buffer of the line's own (tx_buffer.h):
// Write() only appends, and the buffer goes out in large non-blocking writes
// when it fills, in FlushOutput() (the waiter calls it before every sleep),
// in AwaitOutput() and Read(), on drain and close; never because the status
// was asked. A line that is gone (device error, connection closed) reads as
// carrier lost and drops what is sent to it. Nothing here ever spins: every
// wait sleeps in poll().
#pragma once

#include <poll.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/serial/fossil.h"

namespace torvik {

using LineTime = std::chrono::steady_clock::time_point;

// A device's DCD is asked no more often than this: a carrier that drops is
// seen within it, and a waiting door wakes no more often for it.
inline constexpr std::chrono::milliseconds kCarrierAskInterval{1000};
// While a drain waits for output that the system still holds, it looks this
// often: there is no event for a queue that has emptied.
inline constexpr int kDrainLookMs = 2;

// What the output path has done; the benchmarks read it.
struct LineCounters {
  std::uint64_t writeCalls = 0;    // write()/send() system calls that moved bytes
  std::uint64_t bytesWritten = 0;  // bytes those calls moved (escapes included)
};

class SerialLine {
 public:
  virtual ~SerialLine() = default;

  // 8 data bits, no parity, 1 stop bit at the rate; false when the line
  // cannot take that rate (it then keeps the one it has).
  virtual bool SetRate(std::uint32_t bitsPerSecond) = 0;
  virtual std::uint16_t Status() = 0;
  // The byte joins the transmit buffer; called only when Status shows room.
  virtual void Write(std::uint8_t byte) = 0;
  // Write() of each byte of a run for as long as Status shows room, in one
  // piece: how many it took. A gone line takes (drops) them all.
  virtual std::size_t WriteRun(std::span<const std::uint8_t> bytes) {
    std::size_t taken = 0;
    while (taken < bytes.size() && (Status() & kStatusRoom) != 0) Write(bytes[taken++]);
    return taken;
  }
  // The next received byte, sleeping in poll() until one comes; nothing when
  // the line is gone or the program has caught a signal.
  virtual std::optional<std::uint8_t> Read() = 0;
  virtual void SetDtr(bool raise) = 0;
  virtual void PurgeInput() = 0;   // received, not yet read: discarded
  virtual void PurgeOutput() = 0;  // buffered, not yet sent: discarded
  virtual void FlushOutput() = 0;  // hands the buffer to the system, without waiting
  // Flushes, then sleeps until the output can move on or timeoutMs has passed.
  virtual void AwaitOutput(int timeoutMs) = 0;
  // The descriptor to sleep on: POLLIN while the line takes input, POLLOUT
  // while output waits. A line whose reads are paced offers no POLLIN until
  // its window has passed (WakeMs says when).
  virtual void AddPollDescriptors(std::vector<pollfd>& fds) = 0;
  // The sleep has ended at now: fds as poll() left them, the line's own
  // descriptor among them (or not, when the sleep left it out). The line
  // reads what came, writes on where there is room, notes a hang-up, and
  // asks what is due. True when it took something in: bytes, or the news
  // that the line is gone.
  virtual bool Woken(std::span<const pollfd> fds, LineTime now) = 0;
  // Milliseconds from now until the line must be woken (a DCD ask, the end of
  // a pause in its reads; with drain, a look at output the system holds), or
  // -1 when only its descriptor need wake it.
  virtual int WakeMs(bool drain, LineTime now) const = 0;
  virtual LineCounters Counters() const = 0;
  // Bytes sent and not yet gone: the line's buffer and the system's.
  virtual std::size_t QueuedOutput() const = 0;
  // The line's rate in bit/s, 0 when it is not known (a network port whose
  // rate was left as the board set it).
  virtual std::uint32_t Rate() const = 0;
  // The device or the connection is no more (unplugged, hung up, closed).
  virtual bool Gone() const = 0;
  // Whether the line's carrier has been reported by what knows it. A device
  // is asked for its DCD, so it always has; a network port only once its
  // server has sent a modem-state notification. Some servers never do: their
  // carrier reads as present for good, and says nothing of a call.
  virtual bool CarrierReported() const { return true; }
  // A network port whose server has not yet said how the line stands: no
  // modem-state notification, no refusal of the COM-PORT option, and the
  // connection still there. A device is asked, never told: it awaits nothing.
  virtual bool AwaitsServer() const { return false; }
};

}  // namespace torvik
