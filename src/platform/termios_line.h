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
// Carrier is DCD, DTR is DTR (TIOCMBIS/TIOCMBIC). A device without modem
// lines (a pty answers ENOTTY, older kernels EINVAL) reads as carrier present
// and ignores DTR, so a pty pair can serve as a null-modem cable. Output
// empty means the line's own buffer and the kernel's (TIOCOUTQ) are both empty.
#pragma once

#include <termios.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/serial_line.h"
#include "platform/tx_buffer.h"

namespace torvik {

// The termios speed of a rate in bit/s; B0 when termios has none for it.
speed_t TermiosSpeedOf(std::uint32_t bitsPerSecond) noexcept;

class TermiosLine final : public SerialLine {
 public:
  // nullptr when the device cannot be opened or is no terminal; error says why.
  static std::unique_ptr<TermiosLine> Open(const std::string& path, std::string& error);
  ~TermiosLine() override;
  TermiosLine(const TermiosLine&) = delete;
  TermiosLine& operator=(const TermiosLine&) = delete;

  bool SetRate(std::uint32_t bitsPerSecond) override;
  std::uint16_t Status() override;
  void Write(std::uint8_t byte) override;
  std::optional<std::uint8_t> Read() override;
  void SetDtr(bool raise) override;
  void PurgeInput() override;
  void PurgeOutput() override;
  void FlushOutput() override;
  void AwaitOutput(int timeoutMs) override;
  void AddPollDescriptors(std::vector<pollfd>& fds) const override;
  LineCounters Counters() const override { return tx_.Counters(); }

  bool HasModemLines() const { return hasModemLines_; }
  bool Gone() const override { return gone_; }

 private:
  TermiosLine(int fd, const termios& original, bool hasModemLines, int originalModemLines);
  void ReadAvailable();   // what the kernel holds, into rx_
  void RefreshModemLines();
  void MarkGoneOnError(int error);

  int fd_;
  termios original_;
  bool hasModemLines_;
  int originalModemLines_;
  bool gone_ = false;
  bool carrier_ = true;
  TxBuffer tx_;
  std::vector<std::uint8_t> rx_;
  std::size_t rxHead_ = 0;
  std::chrono::steady_clock::time_point lastRefresh_{};
};

}  // namespace torvik
