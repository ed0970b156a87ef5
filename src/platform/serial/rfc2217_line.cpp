// rfc2217_line.cpp - the socket side of a network serial port.
#include "platform/serial/rfc2217_line.h"

#include <fcntl.h>
#include <linux/sockios.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/signals.h"

namespace torvik {
namespace {

// What the kernel may hold for the server. Left to its autotuning the send
// buffer grows to megabytes that a stalled server never takes: the line would
// show room long after the modem fell behind, and the drain a backlog of many
// minutes. This is seconds of the fastest serial line, and still more than a
// long network round trip needs to keep one busy.
constexpr int kSocketSendBuffer = 16 * 1024;

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  }
  return true;
}

bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

int MillisecondsUntil(std::chrono::steady_clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// One address, within the deadline: the connected socket, or none with error set.
FileDescriptor ConnectOne(const addrinfo& ai, std::chrono::steady_clock::time_point deadline, std::string& error) {
  FileDescriptor connection(::socket(ai.ai_family, ai.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, ai.ai_protocol));
  if (!connection) {
    error = std::strerror(errno);
    return connection;
  }
  if (::connect(connection.get(), ai.ai_addr, ai.ai_addrlen) != 0) {
    if (errno != EINPROGRESS) {
      error = std::strerror(errno);
      return FileDescriptor();
    }
    pollfd wait{connection.get(), POLLOUT, 0};
    int ready;
    do {
      ready = ::poll(&wait, 1, MillisecondsUntil(deadline));
    } while (ready < 0 && errno == EINTR && PendingSignal() == 0);
    if (ready <= 0) {
      error = ready < 0 && errno == EINTR ? "interrupted by a signal" : "no answer in time";
      return FileDescriptor();
    }
    int failure = 0;
    socklen_t length = sizeof failure;
    if (::getsockopt(connection.get(), SOL_SOCKET, SO_ERROR, &failure, &length) != 0) failure = errno;
    if (failure != 0) {
      error = std::strerror(failure);
      return FileDescriptor();
    }
  }
  const int on = 1;
  ::setsockopt(connection.get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  ::setsockopt(connection.get(), SOL_SOCKET, SO_SNDBUF, &kSocketSendBuffer, sizeof kSocketSendBuffer);
  return connection;
}

}  // namespace

bool HasRfc2217Scheme(std::string_view name) { return StartsWithIgnoringCase(name, kRfc2217Scheme); }

std::optional<NetworkAddress> ParseRfc2217Address(std::string_view name) {
  if (!HasRfc2217Scheme(name)) return std::nullopt;
  std::string_view rest = name.substr(kRfc2217Scheme.size());
  std::string_view host;
  std::string_view port;
  if (!rest.empty() && rest.front() == '[') {
    const std::size_t close = rest.find(']');
    if (close == std::string_view::npos || close + 1 >= rest.size() || rest[close + 1] != ':') return std::nullopt;
    host = rest.substr(1, close - 1);
    port = rest.substr(close + 2);
  } else {
    const std::size_t colon = rest.rfind(':');
    if (colon == std::string_view::npos) return std::nullopt;
    host = rest.substr(0, colon);
    port = rest.substr(colon + 1);
    if (host.find(':') != std::string_view::npos) return std::nullopt;  // IPv6 wants brackets
  }
  if (!port.empty() && port.back() == '/') port.remove_suffix(1);
  if (host.empty() || !AllDigits(port)) return std::nullopt;
  return NetworkAddress{std::string(host), std::string(port)};
}

std::unique_ptr<Rfc2217Line> Rfc2217Line::Connect(const NetworkAddress& address, int timeoutMs, std::string& error) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const int lookup = ::getaddrinfo(address.host.c_str(), address.port.c_str(), &hints, &found);
  if (lookup != 0) {
    error = ::gai_strerror(lookup);
    return nullptr;
  }
  FileDescriptor connection;
  std::string why = "no address";
  for (const addrinfo* ai = found; ai != nullptr && !connection; ai = ai->ai_next) {
    connection = ConnectOne(*ai, deadline, why);
  }
  ::freeaddrinfo(found);
  if (!connection) {
    error = why;
    return nullptr;
  }
  return std::unique_ptr<Rfc2217Line>(new Rfc2217Line(std::move(connection)));
}

Rfc2217Line::Rfc2217Line(FileDescriptor fd) : BufferedLine(std::move(fd)) {
  codec_.Open(encoded_);
  QueueCommand(encoded_);
}

Rfc2217Line::~Rfc2217Line() { FlushOutput(); }

void Rfc2217Line::QueueCommand(const std::vector<std::uint8_t>& bytes) {
  if (Gone() || bytes.empty()) return;
  if (QueueOwnBytes(bytes)) tx_.KeepAll();
  FlushOutput();
}

ssize_t Rfc2217Line::ReadSome(std::uint8_t* block, std::size_t size) {
  return ::recv(fd_.get(), block, size, MSG_DONTWAIT);
}

ssize_t Rfc2217Line::WriteSome(const std::uint8_t* data, std::size_t size) {
  return ::send(fd_.get(), data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
}

void Rfc2217Line::Receive(std::span<const std::uint8_t> block) {
  decoded_.data.clear();
  decoded_.replies.clear();
  decoded_.acknowledgements.clear();
  decoded_.modemState.reset();
  codec_.Decode(block, decoded_);
  AppendReceived(decoded_.data);
  for (const rfc2217::ServerReply& reply : decoded_.acknowledgements) ++answers_[reply.command];
  if (decoded_.modemState) {
    carrier_ = (*decoded_.modemState & rfc2217::kModemCarrier) != 0;
    carrierTold_ = true;
  }
  QueueCommand(decoded_.replies);
}

std::size_t Rfc2217Line::SystemQueued() const {
  // Not yet sent, rather than not yet acknowledged: a server that has
  // nothing to say back acknowledges late (TCP's delayed ACK, 40 ms and
  // more), and the drain would wait for that instead of for the bytes.
  int unsent = 0;
  if (::ioctl(fd_.get(), SIOCOUTQNSD, &unsent) != 0 || unsent < 0) unsent = 0;
  return static_cast<std::size_t>(unsent);
}

bool Rfc2217Line::SetRate(std::uint32_t bitsPerSecond) {
  if (Gone() || codec_.ComPortRefused()) return false;
  encoded_.clear();
  codec_.EncodeSetLine(bitsPerSecond, encoded_);
  QueueCommand(encoded_);
  rate_ = bitsPerSecond;
  return true;
}

void Rfc2217Line::Write(std::uint8_t byte) {
  if (Gone()) return;
  encoded_.clear();
  codec_.EncodeData(byte, encoded_);
  tx_.Append(encoded_);
  if (tx_.Full()) FlushOutput();
}

void Rfc2217Line::QueueData(std::span<const std::uint8_t> bytes) {
  encoded_.clear();
  codec_.EncodeData(bytes, encoded_);
  // Escapes may double a room's worth; past the queue's limit (commands
  // that the server does not take) the bytes are dropped, as Write drops them.
  tx_.Append(encoded_);
}

void Rfc2217Line::SetDtr(bool raise) {
  encoded_.clear();
  codec_.EncodeSetDtr(raise, encoded_);
  QueueCommand(encoded_);
}

void Rfc2217Line::PurgeInput() {
  ReadAvailable(std::chrono::steady_clock::now());  // what has already arrived goes with the rest
  DiscardReceived();
  encoded_.clear();
  codec_.EncodePurgeServerReceive(encoded_);
  QueueCommand(encoded_);
}

void Rfc2217Line::PurgeOutput() { tx_.DiscardUnkept(); }

}  // namespace torvik
