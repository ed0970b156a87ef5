// termios_line.h - a serial device reached through termios, as picocom and
// tio do it.
//
// Open() takes the device with O_NOCTTY and O_NONBLOCK (so neither a missing
// carrier nor a controlling-terminal rule can hold it), keeps its settings and
// its modem lines, and sets it raw: 8 data bits, no parity, 1 stop bit, no
// software flow control, CLOCAL (a carrier drop must not hang up the
// descriptor: the dial-back needs the line after the hang-up). The rate stays
// as it was until SetRate, and RTS/CTS flow control stays as the sysop set it
// on the device (stty crtscts). Everything is put back when the line closes.
//
// Carrier is DCD, DTR is DTR (TIOCMBIS/TIOCMBIC). DCD gives no event while
// CLOCAL is set, so it is asked (TIOCMGET) at the open and then at most once
// a second, at a wake: a carrier that drops is seen within the second. A
// device without modem lines (a pty answers ENOTTY, older kernels EINVAL)
// reads as carrier present and ignores DTR, so a pty pair can serve as a
// null-modem cable; its hang-up comes as an event (POLLHUP, then EIO). Output
// empty means the line's own buffer and the kernel's (TIOCOUTQ) are both
// empty, and on a device with modem lines the transmitter too (tcdrain once
// the kernel's buffer is).
#pragma once

#include <termios.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "platform/serial/buffered_line.h"

namespace torvik {

// The termios speed of a rate in bit/s; B0 when termios has none for it.
speed_t TermiosSpeedOf(std::uint32_t bitsPerSecond) noexcept;
// The rate in bit/s of a termios speed; 0 for B0 and speeds not in the table.
std::uint32_t RateOfTermiosSpeed(speed_t speed) noexcept;

class TermiosLine final : public BufferedLine {
 public:
  // nullptr when the device cannot be opened or is no terminal; error says why.
  static std::unique_ptr<TermiosLine> Open(const std::string& path, std::string& error);
  ~TermiosLine() override;

  bool SetRate(std::uint32_t bitsPerSecond) override;
  std::uint32_t Rate() const override;  // the device's output speed
  void Write(std::uint8_t byte) override;
  void SetDtr(bool raise) override;
  void PurgeInput() override;
  void PurgeOutput() override;

  bool HasModemLines() const { return hasModemLines_; }

 private:
  TermiosLine(FileDescriptor fd, const termios& original, bool hasModemLines, int originalModemLines);
  ssize_t ReadSome(std::uint8_t* block, std::size_t size) override;
  ssize_t WriteSome(const std::uint8_t* data, std::size_t size) override;
  void Receive(std::span<const std::uint8_t> block) override { AppendReceived(block); }
  bool IsGoneError(int error) const override;
  bool AsksCarrier() const override { return hasModemLines_; }
  void RefreshCarrier() override;             // DCD, from the modem lines
  std::size_t SystemQueued() const override;  // TIOCOUTQ
  void SystemEmptied() override;              // tcdrain

  termios original_;
  bool hasModemLines_;
  int originalModemLines_;
};

}  // namespace torvik
