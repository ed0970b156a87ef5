// fossil.h - the serial driver layer, in the shape of a FOSSIL driver's calls.
//
// The door and the verifier reach the modem only through the Fossil* calls
// below. They go to one process-wide driver (InstallFossilDriver): the host
// driver maps port n to the line named by TORVIK_COM<n+1> (a device path, or
// rfc2217://HOST:PORT; unset, /dev/ttyS<n>), tests install a scripted one.
// Every call leaves its result in FossilLastStatus, as the FOSSIL calls do.
//
// The status word is the common currency of every backend:
//   0x0080 carrier detect, 0x0100 received data ready, 0x2000 room in the
//   output buffer, 0x4000 output buffer empty; 0x0008 is always set.
// A port that is not open (the system's port 255 above all) answers carrier
// present, room, output empty and nothing waiting, so a local start never
// loses its carrier and never waits for output to drain.
//
// A line has a transmit buffer of its own: FossilSend puts the byte there and
// the buffer goes out in blocks (when it fills, before the waiter sleeps, on
// drain, at the end). FossilStatus reads what the line already knows: the
// waiter's sleep tells the driver what happened on its lines (AfterPoll), and
// the driver says when it must be woken besides (WakeMs).
//
// Every wait here has a way out besides the answer it waits for, so a line
// whose far end stops reading cannot hold the program: a signal caught by the
// program (signals.h) ends FossilSend's wait for room (the byte is dropped: the
// program is ending) and FossilDrainOutput's wait at once, and a line that is
// gone answers room and output empty. The drain is bounded besides: what the
// port still holds, at the line's rate, plus kDrainGraceSeconds; then what is
// left is purged. None of the calls runs the door's idle hooks: a channel that
// must keep its hooks running waits for room itself before it sends.
#pragma once

#include <poll.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace torvik {

inline constexpr std::uint16_t kStatusAlwaysSet = 0x0008;
inline constexpr std::uint16_t kStatusCarrier = 0x0080;
inline constexpr std::uint16_t kStatusDataReady = 0x0100;
inline constexpr std::uint16_t kStatusRoom = 0x2000;
inline constexpr std::uint16_t kStatusOutputEmpty = 0x4000;
// Not the driver's: the modem reader marks a time-out with it.
inline constexpr std::uint16_t kStatusTimedOut = 0x8000;
inline constexpr std::uint16_t kSendMask = kStatusRoom;
// What a port without a line answers.
inline constexpr std::uint16_t kIdleLineStatus = kStatusAlwaysSet | kStatusCarrier | kStatusRoom | kStatusOutputEmpty;

// The system's mark for "no remote line".
inline constexpr std::uint16_t kNoRemotePort = 255;

// FOSSIL function 04h answers with this signature when the driver is there.
inline constexpr std::uint16_t kFossilSignature = 0x1954;

// The FOSSIL set-line parameter byte: bits 7-5 the rate code, bits 4-0 the
// data format. 00011 is 8 data bits, no parity, 1 stop bit.
inline constexpr std::uint8_t kRateCodeMask = 0xE0;
inline constexpr std::uint8_t kFormat8N1 = 0x03;

// The rate in bit/s of a FOSSIL rate code (bits 7-5 of the parameter byte).
std::uint32_t RateOfCode(std::uint8_t params) noexcept;
// The parameter byte that FossilSetLine passes: params' rate code, format 8N1.
std::uint8_t LineParamsOf(std::uint8_t params) noexcept;

// The information word of a successful activation: the FOSSIL revision the
// host driver follows (high byte) and its highest function number (low byte).
inline constexpr std::uint8_t kFossilRevision = 5;
inline constexpr std::uint8_t kHighestFossilFunction = 0x0A;
inline constexpr std::uint16_t kFossilInfoWord = (kFossilRevision << 8) | kHighestFossilFunction;

// The drain's bound beyond the time that the output still queued needs.
inline constexpr double kDrainGraceSeconds = 5.0;
// Bits on the wire per byte at 8N1: a start bit, eight data bits, a stop bit.
inline constexpr unsigned kBitsPerByte = 10;
// A line whose rate is not known is reckoned at the slowest FOSSIL rate, so
// the bound never cuts off output that the line could still be sending.
inline constexpr std::uint32_t kSlowestRate = 300;

// What a port still holds to send, and its rate in bit/s (0: not known).
struct OutputBacklog {
  std::size_t bytes = 0;
  std::uint32_t bitsPerSecond = 0;
};

// The ticks (1/18.2064699 s) that FossilDrainOutput allows a backlog: its
// time at the line's rate plus kDrainGraceSeconds, rounded up.
std::int32_t DrainAllowanceTicks(const OutputBacklog& backlog) noexcept;

class FossilDriver {
 public:
  virtual ~FossilDriver() = default;
  // Function 04h: opens the port's line; false when it cannot be opened.
  // On success info is the driver's information word.
  virtual bool Activate(std::uint16_t port, std::uint16_t& info) = 0;
  virtual void Deactivate(std::uint16_t port) = 0;                                     // 05h
  virtual std::uint16_t SetRate(std::uint16_t port, std::uint32_t bitsPerSecond) = 0;  // 00h, 8N1; gives status
  // 00h in its FOSSIL form: the parameter byte as it passes to the driver
  // (rate code and format). Drivers that only know rates take its rate.
  virtual std::uint16_t SetLine(std::uint16_t port, std::uint8_t params) { return SetRate(port, RateOfCode(params)); }
  virtual std::uint16_t Status(std::uint16_t port) = 0;  // 03h
  // 01h: the byte joins the transmit buffer. Called only when Status shows room.
  virtual void Transmit(std::uint16_t port, std::uint8_t byte) = 0;
  // 01h for a run of bytes, in order, for as long as the status shows room:
  // how many were taken, and in status the last status asked (room in it
  // unless the run was cut short). By default the status is asked before
  // every byte and each byte is a Transmit; the host driver takes the run
  // in one piece, with one look at its room.
  virtual std::size_t TransmitRun(std::uint16_t port, std::span<const std::uint8_t> bytes, std::uint16_t& status);
  // 02h: the next received byte, sleeping until one comes. A line that is gone
  // gives 0 at once rather than hang.
  virtual std::uint8_t Receive(std::uint16_t port) = 0;
  virtual void SetDtr(std::uint16_t port, bool raise) = 0;  // 06h
  virtual void PurgeOutput(std::uint16_t port) = 0;         // 09h
  virtual void PurgeInput(std::uint16_t port) = 0;          // 0Ah
  // Sleeps (never spins) until the port's output has moved on or a short
  // time has passed; used by the loops that wait for room or for an empty buffer.
  virtual void AwaitOutput(std::uint16_t port) = 0;
  // Whether the port's carrier bit follows a carrier-detect wire. A line
  // without one (a pty, a name ending in ",local", a network port whose server
  // has not reported the carrier) reads as carrier present for as long as it
  // is there, whatever the modem at its end does.
  virtual bool HasCarrierWire(std::uint16_t port) {
    (void)port;
    return true;
  }
  // Whether the port's line is no more: the device unplugged, a pty whose
  // other end closed, a network port whose server or connection went. A gone
  // line also reads as carrier lost in the status word.
  virtual bool LineGone(std::uint16_t port) {
    (void)port;
    return false;
  }
  // What the port still holds to send (the line's buffer and the system's).
  virtual OutputBacklog Backlog(std::uint16_t port) {
    (void)port;
    return {};
  }
  // The tick count that the bounded waits are measured on: the host's
  // monotonic clock unless the driver keeps time of its own (a test's).
  virtual std::int32_t Ticks();

  // For the host waiter: descriptors to sleep on, and pushing out buffered output.
  virtual void AddPollDescriptors(std::vector<pollfd>& fds) { (void)fds; }
  virtual void FlushOutput() {}
  // The waiter's sleep has ended: fds as poll() left them (the driver's own
  // among them, unless the sleep left them out). The lines take in what came.
  virtual void AfterPoll(std::span<const pollfd> fds) { (void)fds; }
  // Whether the lines took something in at the last AfterPoll (bytes, a
  // hang-up): a wake for that is progress, never a descriptor that does
  // not settle.
  virtual bool TookInput() const { return false; }
  // Milliseconds until the driver must be woken at the latest, -1 for only
  // when its descriptors say so; with drain, soon enough to see output that
  // the system holds leave.
  virtual int WakeMs(bool drain) {
    (void)drain;
    return -1;
  }
  // Why the last Activate failed, for the sysop: the line's name and the
  // system's reason; "" when the driver cannot say.
  virtual std::string ActivationError() const { return {}; }
};

// The process-wide driver; nullptr means none (every port then answers as a
// port without a line and FossilOpen fails).
void InstallFossilDriver(FossilDriver* driver) noexcept;
FossilDriver* InstalledFossilDriver() noexcept;

extern std::uint16_t FossilLastStatus;

bool FossilOpen(std::uint16_t port);
void FossilClose(std::uint16_t port);
// The FOSSIL form: the rate code of params' top three bits, format 8N1
// (0xE0 passes 0xE3, 0xA7 passes 0xA3).
void FossilSetLine(std::uint16_t port, std::uint8_t params);
// The rate in bit/s as the board gives it (300 to 115200), 8N1.
void FossilSetRate(std::uint16_t port, std::uint32_t bitsPerSecond);
// Waits for room, then hands ch to the driver. A signal caught meanwhile
// ends the wait and ch is dropped.
void FossilSend(std::uint16_t port, std::uint8_t ch);
// Not a FOSSIL call of its own: FossilSend of each byte of a run for as long
// as there is room, without waiting; how many bytes were sent.
// FossilLastStatus is the status of the last byte's room check, as
// FossilSend leaves it.
std::size_t FossilSendRun(std::uint16_t port, std::span<const std::uint8_t> bytes);
std::uint8_t FossilReceive(std::uint16_t port);
std::uint16_t FossilStatus(std::uint16_t port);
void FossilSetDTR(std::uint16_t port, bool raise);
// Waits until the output has gone, a signal is caught or the backlog's
// allowance has passed, then purges what is left.
void FossilDrainOutput(std::uint16_t port);
void FossilPurgeInput(std::uint16_t port);
// Not FOSSIL calls: the driver's own knowledge of the line. Without a driver
// no port has a carrier wire (every port reads as carrier present) and none
// is gone.
bool LineHasCarrierWire(std::uint16_t port);
bool LineIsGone(std::uint16_t port);
// Why the last FossilOpen failed (ActivationError); "" without a driver.
std::string LineOpenError();

// Installs a driver for a scope and puts the previous one back after it.
class ScopedFossilDriver {
 public:
  explicit ScopedFossilDriver(FossilDriver* driver) : previous_(InstalledFossilDriver()) {
    InstallFossilDriver(driver);
  }
  ~ScopedFossilDriver() { InstallFossilDriver(previous_); }
  ScopedFossilDriver(const ScopedFossilDriver&) = delete;
  ScopedFossilDriver& operator=(const ScopedFossilDriver&) = delete;

 private:
  FossilDriver* previous_;
};

}  // namespace torvik
