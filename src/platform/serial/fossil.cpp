// fossil.cpp - the Fossil* calls over the installed driver, and the word
// FossilLastStatus that each of them leaves its result in.
#include "platform/serial/fossil.h"

#include <algorithm>
#include <cmath>

#include "platform/clock.h"
#include "platform/signals.h"

namespace torvik {

// Forwards serial calls to one process-wide driver and answers as a port without a line when none
// is installed. The Fossil* calls leave their result in this word, so a caller must read it before
// making another of them; the Line* queries do not touch it. Sending looks for room in the status
// before a byte is handed over, and the loops that wait for room or for an empty buffer sleep in
// the driver's AwaitOutput between looks.
std::uint16_t FossilLastStatus = 0;

namespace {

// Not owned: whoever installs a driver keeps it alive until another pointer, or nullptr, has taken
// its place.
FossilDriver* installedDriver = nullptr;

// FOSSIL rate codes, indexed by bits 7-5 of the set-line parameter byte.
constexpr std::uint32_t kRateOfCode[8] = {19200, 38400, 300, 600, 1200, 2400, 4800, 9600};
constexpr int kRateCodeShift = 5;

// The idle status has the room bit set, so without a driver the wait in FossilSend ends before its
// first pass.
std::uint16_t StatusOf(std::uint16_t port) {
  return installedDriver != nullptr ? installedDriver->Status(port) : kIdleLineStatus;
}

void AwaitOutputOf(std::uint16_t port) {
  if (installedDriver != nullptr) installedDriver->AwaitOutput(port);
}

}  // namespace

std::int32_t FossilDriver::Ticks() {
  static MonotonicClock clock;
  return clock.Now();
}

std::int32_t DrainAllowanceTicks(const OutputBacklog& backlog) noexcept {
  const std::uint32_t rate = backlog.bitsPerSecond != 0 ? backlog.bitsPerSecond : kSlowestRate;
  // 3000 bytes at 9600 bit/s need 3.125 s, 8.125 s with the grace, which rounds up to 148 ticks.
  // An empty backlog still gets the grace, 92 ticks.
  const double seconds = static_cast<double>(backlog.bytes) * kBitsPerByte / rate + kDrainGraceSeconds;
  // A backlog so large that its ticks pass the count is bounded by the count.
  constexpr double kLongest = 1 << 30;
  // The bound is applied before the cast, since converting a double beyond the int32 range is
  // undefined. It also leaves the caller space to add the current tick count.
  return static_cast<std::int32_t>(std::ceil(std::min(seconds * kTicksPerSecond, kLongest)));
}

std::uint32_t RateOfCode(std::uint8_t params) noexcept {
  // 0xA3 masked is 0xA0, shifted is 5, which gives 2400. Three bits cannot index past the eight
  // entries.
  return kRateOfCode[(params & kRateCodeMask) >> kRateCodeShift];
}

std::uint8_t LineParamsOf(std::uint8_t params) noexcept {
  return static_cast<std::uint8_t>((params & kRateCodeMask) | kFormat8N1);
}

void InstallFossilDriver(FossilDriver* driver) noexcept { installedDriver = driver; }

FossilDriver* InstalledFossilDriver() noexcept { return installedDriver; }

bool FossilOpen(std::uint16_t port) {
  std::uint16_t info = 0;
  if (installedDriver != nullptr && installedDriver->Activate(port, info)) {
    FossilLastStatus = info;
    return true;
  }
  FossilLastStatus = 0;
  return false;
}

void FossilClose(std::uint16_t port) {
  if (installedDriver != nullptr) installedDriver->Deactivate(port);
  FossilLastStatus = 0;
}

void FossilSetLine(std::uint16_t port, std::uint8_t params) {
  FossilLastStatus =
      installedDriver != nullptr ? installedDriver->SetLine(port, LineParamsOf(params)) : kIdleLineStatus;
}

void FossilSetRate(std::uint16_t port, std::uint32_t bitsPerSecond) {
  FossilLastStatus = installedDriver != nullptr ? installedDriver->SetRate(port, bitsPerSecond) : kIdleLineStatus;
}

void FossilSend(std::uint16_t port, std::uint8_t ch) {
  // The driver's flow control decides how long this takes; AwaitOutput
  // sleeps until the output moves, so the loop never spins.
  std::uint16_t status = StatusOf(port);
  while ((status & kSendMask) == 0) {
    // Looked at only while there is no room, so a byte that fits is sent even with a signal
    // pending. The status stored on this way out lacks the room bit, which tells the caller that
    // ch was dropped.
    if (PendingSignal() != 0) {
      FossilLastStatus = status;
      return;
    }
    AwaitOutputOf(port);
    status = StatusOf(port);
  }
  if (installedDriver != nullptr) installedDriver->Transmit(port, ch);
  FossilLastStatus = status;
}

std::size_t FossilDriver::TransmitRun(std::uint16_t port, std::span<const std::uint8_t> bytes, std::uint16_t& status) {
  status = Status(port);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // The first status is asked before the loop, so an empty run reports one too. With room for
    // two of three bytes, the third look finds none and 2 is returned.
    if (i > 0) status = Status(port);
    if ((status & kSendMask) == 0) return i;
    Transmit(port, bytes[i]);
  }
  return bytes.size();
}

std::size_t FossilSendRun(std::uint16_t port, std::span<const std::uint8_t> bytes) {
  if (installedDriver == nullptr) {
    FossilLastStatus = kIdleLineStatus;
    // Counted as sent, so a caller that repeats with the remainder comes to an end.
    return bytes.size();
  }
  std::uint16_t status = 0;
  const std::size_t sent = installedDriver->TransmitRun(port, bytes, status);
  FossilLastStatus = status;
  return sent;
}

std::uint8_t FossilReceive(std::uint16_t port) {
  const std::uint8_t byte = installedDriver != nullptr ? installedDriver->Receive(port) : 0;
  FossilLastStatus = 0;
  return byte;
}

std::uint16_t FossilStatus(std::uint16_t port) {
  FossilLastStatus = StatusOf(port);
  return FossilLastStatus;
}

void FossilSetDTR(std::uint16_t port, bool raise) {
  if (installedDriver != nullptr) installedDriver->SetDtr(port, raise);
  FossilLastStatus = 0;
}

void FossilDrainOutput(std::uint16_t port) {
  if (installedDriver != nullptr) {
    FossilDriver& driver = *installedDriver;
    // Counted from the start: a line that trickles is allowed what it held then.
    const std::int32_t deadline = driver.Ticks() + DrainAllowanceTicks(driver.Backlog(port));
    // Status comes first, so a line that is already empty never sleeps. The signal and the
    // deadline are looked at again after each sleep, which AwaitOutput must therefore keep short.
    while ((driver.Status(port) & kStatusOutputEmpty) == 0 && PendingSignal() == 0 && driver.Ticks() < deadline) {
      driver.AwaitOutput(port);
    }
    // Reached on each way out of the loop; after a signal or a passed deadline it discards what is
    // still queued.
    driver.PurgeOutput(port);
  }
  FossilLastStatus = 0;
}

void FossilPurgeInput(std::uint16_t port) {
  if (installedDriver != nullptr) installedDriver->PurgeInput(port);
  FossilLastStatus = 0;
}

bool LineHasCarrierWire(std::uint16_t port) {
  return installedDriver != nullptr && installedDriver->HasCarrierWire(port);
}

bool LineIsGone(std::uint16_t port) { return installedDriver != nullptr && installedDriver->LineGone(port); }

std::string LineOpenError() { return installedDriver != nullptr ? installedDriver->ActivationError() : std::string(); }

}  // namespace torvik
