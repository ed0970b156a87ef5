// line_driver.h - the host FOSSIL driver: ports are serial lines of this machine.
//
// Port n (0 is the first, as FOSSIL counts; the verifier's -P1) is the line
// named by the environment variable TORVIK_COM<n+1>: a device path such as
// /dev/ttyUSB0 or /dev/serial/by-id/..., or rfc2217://HOST:PORT for a network
// serial port. Unset or empty, it is /dev/ttyS<n>. A name that ends in
// ",local" is a line without carrier detect (a pty, a three-wire cable, a
// network port whose server reports a device without modem lines as DCD
// low, as ser2net does for a pty): its carrier reads as present for as long
// as the line is there. A network port whose server never reports the carrier
// reads so too, and has no carrier wire either. This is the driver's own
// setting, as a FOSSIL driver has its options; the verifier's configuration
// stays its command line and its configuration file.
//
// Activation opens the line (a network port within kConnectTimeoutMs); a
// line that cannot be opened is a driver that does not answer. Port 255, the
// system's "no remote line", never has a line. A port without a line answers
// kIdleLineStatus: carrier, room, output empty, nothing waiting.
// Deactivation and the driver's destruction close the lines, which puts back
// every device setting and modem line that the driver changed.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/serial/fossil.h"
#include "platform/serial/serial_line.h"

namespace torvik {

inline constexpr char kLineVariablePrefix[] = "TORVIK_COM";
inline constexpr char kDefaultDevicePrefix[] = "/dev/ttyS";
inline constexpr char kLocalSuffix[] = ",local";
inline constexpr int kConnectTimeoutMs = 5000;
// The longest that one wait for output sleeps before the status is asked again.
inline constexpr int kAwaitOutputMs = 20;

// The line name of a port: setting (the variable's value, or nullptr) when it
// is set and not empty, else the default device.
std::string LineNameOf(std::uint16_t port, const char* setting);
// The name of the variable that names port's line: TORVIK_COM<port+1>.
std::string LineVariableOf(std::uint16_t port);

class LineDriver final : public FossilDriver {
 public:
  LineDriver() = default;
  ~LineDriver() override = default;
  LineDriver(const LineDriver&) = delete;
  LineDriver& operator=(const LineDriver&) = delete;

  bool Activate(std::uint16_t port, std::uint16_t& info) override;
  void Deactivate(std::uint16_t port) override;
  std::uint16_t SetRate(std::uint16_t port, std::uint32_t bitsPerSecond) override;
  std::uint16_t Status(std::uint16_t port) override;
  void Transmit(std::uint16_t port, std::uint8_t byte) override;
  // The run into the line's buffer in one piece, the status asked once after.
  std::size_t TransmitRun(std::uint16_t port, std::span<const std::uint8_t> bytes, std::uint16_t& status) override;
  std::uint8_t Receive(std::uint16_t port) override;
  void SetDtr(std::uint16_t port, bool raise) override;
  void PurgeOutput(std::uint16_t port) override;
  void PurgeInput(std::uint16_t port) override;
  void AwaitOutput(std::uint16_t port) override;
  OutputBacklog Backlog(std::uint16_t port) override;
  void AddPollDescriptors(std::vector<pollfd>& fds) override;
  void FlushOutput() override;
  void AfterPoll(std::span<const pollfd> fds) override;
  bool TookInput() const override { return tookInput_; }
  int WakeMs(bool drain) override;
  // False for a ",local" line, for a device without modem lines (a pty) and
  // for a network port whose server has not reported the carrier (yet, or
  // ever: some terminal servers never send a modem-state notification).
  bool HasCarrierWire(std::uint16_t port) override;
  // The port's line is open and gone (its status asked anew); a port without
  // a line is not.
  bool LineGone(std::uint16_t port) override;

  // Why the last activation failed: "TORVIK_COM1=/dev/ttyUSB0: No such file
  // or directory", or "/dev/ttyS0 (TORVIK_COM1 is not set): ..." for the
  // default device. Shown beside the driver's usual message.
  const std::string& LastError() const { return lastError_; }
  std::string ActivationError() const override { return lastError_; }
  // The open line of a port, or nullptr (tests and benchmarks read its counters).
  SerialLine* LineOf(std::uint16_t port);

 private:
  struct OpenLine {
    std::unique_ptr<SerialLine> line;
    bool local = false;        // no carrier detect: carrier while the line is there
    bool carrierWire = false;  // the carrier bit follows a real DCD
  };
  // The open line of a port, or nullptr; the last one found is kept, since
  // a screen asks for the same port twice a byte.
  OpenLine* Find(std::uint16_t port);

  std::map<std::uint16_t, OpenLine> lines_;
  std::uint16_t foundPort_ = kNoRemotePort;
  OpenLine* found_ = nullptr;
  std::string lastError_;
  bool tookInput_ = false;
};

}  // namespace torvik
