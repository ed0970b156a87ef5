// rfc2217_test_server.cpp - the loopback test server's socket work.
#include "fakes/rfc2217_test_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

namespace torvik {
namespace {

// Plays the server end of a loopback TCP connection, with the test deciding when bytes move. The
// constructor binds the listener and learns its port, Accept turns a waiting client into
// connection_, and the receive and send calls then work on that one descriptor. In both
// descriptors -1 means no socket, and the transfer calls then give back nothing. StartFlood lends
// the connection to a second thread, and AwaitFloodEnd joins that thread before reading how the
// flood ended. Timed waits poll against a fixed deadline, which this helper turns into
// milliseconds left, never below 0, because poll takes a negative timeout as endless.
int MillisecondsUntil(std::chrono::steady_clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

}  // namespace

Rfc2217TestServer::Rfc2217TestServer(Window window) {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener_ < 0) return;
  if (window == Window::kSmall) {
    // Set before listen(): the accepted connection takes it, and its window
    // is offered that small from the handshake on.
    const int smallest = 1;  // the kernel raises it to its own minimum
    ::setsockopt(listener_, SOL_SOCKET, SO_RCVBUF, &smallest, sizeof smallest);
  }
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // getsockname fills in the port the kernel chose, since bind was given port 0. A failure of any
  // of the three leaves listener_ at -1, so Listening() tells the test.
  if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener_, 4) != 0 ||
      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ::close(listener_);
    listener_ = -1;
    return;
  }
  port_ = ntohs(address.sin_port);
}

Rfc2217TestServer::~Rfc2217TestServer() {
  // Joined before HangUp, because the flood thread still polls and sends on connection_.
  if (flooder_.joinable()) flooder_.join();
  HangUp();
  StopListening();
}

bool Rfc2217TestServer::Accept(int limitMs) {
  pollfd wait{listener_, POLLIN, 0};
  if (::poll(&wait, 1, limitMs) <= 0) return false;
  connection_ = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
  return connection_ >= 0;
}

Rfc2217TestServer::Bytes Rfc2217TestServer::Receive(std::size_t count, int limitMs) {
  Bytes got;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
  while (got.size() < count && connection_ >= 0) {
    pollfd wait{connection_, POLLIN, 0};
    if (::poll(&wait, 1, MillisecondsUntil(deadline)) <= 0) break;
    std::uint8_t block[4096];
    // Asks for no more than is still missing, so later bytes stay in the socket for the next call:
    // for a count of 5000, a full first block of 4096 leaves at most 904 to ask for.
    const ssize_t n = ::recv(connection_, block, std::min(sizeof block, count - got.size()), 0);
    if (n <= 0) break;
    got.insert(got.end(), block, block + n);
  }
  return got;
}

bool Rfc2217TestServer::HasInput() {
  pollfd wait{connection_, POLLIN, 0};
  return connection_ >= 0 && ::poll(&wait, 1, 0) > 0;
}

void Rfc2217TestServer::Send(const Bytes& bytes) {
  if (connection_ >= 0) ::send(connection_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
}

std::size_t Rfc2217TestServer::SendSome(const Bytes& bytes) {
  if (connection_ < 0) return 0;
  // A full send buffer gives -1 at once instead of blocking, and that is reported as 0 bytes
  // taken.
  const ssize_t sent = ::send(connection_, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
  return sent > 0 ? static_cast<std::size_t>(sent) : 0;
}

void Rfc2217TestServer::HangUp() {
  if (connection_ >= 0) ::close(connection_);
  connection_ = -1;
}

void Rfc2217TestServer::StartFlood(const Bytes& request, int limitMs) {
  // Filled with whole copies of the request, so its end is also a request's end: 100 bytes become
  // 656 copies, 65600 bytes. The request must not be empty, or the block would never grow.
  Bytes block;
  while (block.size() < 64 * 1024) block.insert(block.end(), request.begin(), request.end());
  floodSent_ = 0;
  clientLeft_ = false;
  flooder_ = std::thread(&Rfc2217TestServer::Flood, this, std::move(block), limitMs);
}

void Rfc2217TestServer::Flood(Bytes block, int limitMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
  std::size_t at = 0;  // where in the block the next send starts, so requests stay whole
  while (connection_ >= 0 && MillisecondsUntil(deadline) > 0) {
    pollfd wait{connection_, POLLOUT, 0};
    if (::poll(&wait, 1, std::min(MillisecondsUntil(deadline), 100)) <= 0) continue;
    const ssize_t sent = ::send(connection_, block.data() + at, block.size() - at, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent > 0) {
      floodSent_ += static_cast<std::size_t>(sent);
      // A partial send resumes where it stopped, and reaching the end wraps to 0.
      at = (at + static_cast<std::size_t>(sent)) % block.size();
    } else if (sent < 0 && errno != EAGAIN && errno != EINTR) {
      clientLeft_ = true;  // EPIPE, ECONNRESET: the client has closed its end
      return;
    }
  }
}

Rfc2217TestServer::FloodEnd Rfc2217TestServer::AwaitFloodEnd() {
  if (flooder_.joinable()) flooder_.join();
  return clientLeft_ ? FloodEnd::kClientLeft : FloodEnd::kLimitPassed;
}

void Rfc2217TestServer::StopListening() {
  if (listener_ >= 0) ::close(listener_);
  listener_ = -1;
}

}  // namespace torvik
