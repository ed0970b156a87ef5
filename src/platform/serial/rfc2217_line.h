// rfc2217_line.h - a network serial port: an RFC 2217 client over TCP.
//
// The line owns the socket and feeds the pure codec (rfc2217_codec.h). It
// connects without blocking, within a bounded wait, sets TCP_NODELAY (the
// line's own buffer gathers the large writes; a lone keystroke echo must not
// wait for Nagle) and a send buffer of a fixed, modest size (so room and the
// drain follow the server, not megabytes of kernel buffer), and sends the
// negotiation at once, never waiting for an answer: servers differ in what
// they acknowledge.
//
// Only carrier comes from the server: the 0x80 bit of the last
// NOTIFY-MODEMSTATE. Until a notification arrives, carrier is taken as
// present, so servers that never notify still work, and the carrier counts
// as not reported (CarrierReported): the driver then takes the port for a
// line without carrier detect. Data ready, room and
// output empty come from the line's own buffers and the socket's send queue.
// A connection that closes reads as carrier lost; what is sent to it then is
// dropped, and Read() gives nothing at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/serial/buffered_line.h"
#include "platform/serial/rfc2217_codec.h"

namespace torvik {

inline constexpr std::string_view kRfc2217Scheme = "rfc2217://";

struct NetworkAddress {
  std::string host;
  std::string port;
};

// The name begins with rfc2217:// (any letter case).
bool HasRfc2217Scheme(std::string_view name);
// HOST:PORT after the scheme (any letter case); [v6]:PORT for IPv6.
std::optional<NetworkAddress> ParseRfc2217Address(std::string_view name);

class Rfc2217Line final : public BufferedLine {
 public:
  // nullptr when no connection is made within timeoutMs; error says why.
  static std::unique_ptr<Rfc2217Line> Connect(const NetworkAddress& address, int timeoutMs, std::string& error);
  ~Rfc2217Line() override;

  bool SetRate(std::uint32_t bitsPerSecond) override;
  // The rate last asked of the server; 0 until then (the board's rate stands).
  std::uint32_t Rate() const override { return rate_; }
  void Write(std::uint8_t byte) override;
  void SetDtr(bool raise) override;
  // The server's receive buffer (PURGE-DATA 1) and the line's own.
  void PurgeInput() override;
  // The line's own buffer only: asking the server to purge its transmit
  // buffer would throw away the end of a screen still on its way out.
  void PurgeOutput() override;

  // How many answers to a command (its client-side code) the server has sent.
  unsigned AnswersTo(std::uint8_t command) const { return answers_[command]; }
  // A server that serves the client tells its carrier at once; one that turns
  // it away (ser2net's "Port already in use") negotiates, perhaps, sends its
  // reason as data, and closes, never notifying.
  bool AwaitsServer() const override { return !Gone() && !carrierTold_ && !codec_.ComPortRefused(); }
  bool CarrierReported() const override { return carrierTold_; }

 private:
  explicit Rfc2217Line(FileDescriptor fd);
  ssize_t ReadSome(std::uint8_t* block, std::size_t size) override;
  ssize_t WriteSome(const std::uint8_t* data, std::size_t size) override;
  // Telnet decoded: data, answers counted, carrier taken, replies queued.
  void Receive(std::span<const std::uint8_t> block) override;
  void QueueData(std::span<const std::uint8_t> bytes) override;  // IAC doubled, CR NUL where asked
  // Any failure of the socket ends the connection.
  bool IsGoneError(int) const override { return true; }
  std::size_t SystemQueued() const override;  // SIOCOUTQNSD: not yet sent
  void OnGone() override { CloseDescriptor(); }
  void QueueCommand(const std::vector<std::uint8_t>& bytes);

  rfc2217::ClientCodec codec_;
  rfc2217::Decoded decoded_;
  std::vector<std::uint8_t> encoded_;
  unsigned answers_[256] = {};
  std::uint32_t rate_ = 0;
  bool carrierTold_ = false;  // a NOTIFY-MODEMSTATE has come
};

}  // namespace torvik
