// serial_line.h - one open serial line, whichever way it is reached.
//
// Both backends answer the same calls: TermiosLine (a local device through
// termios) and Rfc2217Line (a network serial port). The status word of
// fossil.h is the common currency: carrier, data ready, room, output empty,
// and 0x0008 always set.
//
// Output goes through a transmit buffer of the line's own (tx_buffer.h):
// Write() only appends, and the buffer goes out in large non-blocking writes
// when it fills, when Status() finds the program polling rather than writing,
// in FlushOutput() and AwaitOutput(), and on drain and close. A line that is
// gone (device error, connection closed) reads as carrier lost and drops
// what is sent to it. Nothing here ever spins: every wait sleeps in poll().
#pragma once

#include <poll.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace torvik {

// While the program writes (a byte sent since the previous status ask), the
// status comes from the line's buffers and the device or socket is asked at
// most this often: a screen costs one status ask per byte, and carrier or
// input a few milliseconds old serve it as well. A program that polls always
// gets the device's present state.
inline constexpr std::chrono::milliseconds kStatusRefreshInterval{10};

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
  // its window has passed, so a sleep on it lasts a tick or so, never longer.
  virtual void AddPollDescriptors(std::vector<pollfd>& fds) const = 0;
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
