// loopback_port.cpp - the listening sockets on 127.0.0.1 and a client's
// queued sends and reads, never blocking.
#include "programs/modemsim/loopback_port.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

namespace torvik::modemsim {

// Opens loopback-only TCP listeners, takes clients from them and moves bytes to and from one
// client without waiting on the socket. The owner of a Peer appends to out; Flush sends from head
// onwards and leaves the unsent rest for a later call. A failure comes back as a closed
// descriptor, false or nullopt, and neither Flush nor Receive closes the socket: that is left to
// the caller.
FileDescriptor Listen(unsigned port, std::string& error) {
  FileDescriptor fd(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!fd.IsOpen()) {
    error = std::strerror(errno);
    return fd;
  }
  const int on = 1;
  ::setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd.get(), 4) != 0) {
    // The text is taken before Close, because closing may overwrite errno.
    error = std::strerror(errno);
    fd.Close();
  }
  return fd;
}

unsigned PortOf(const FileDescriptor& fd) {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  ::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&address), &length);
  return ntohs(address.sin_port);
}

FileDescriptor Accept(const FileDescriptor& listener) {
  FileDescriptor fd(::accept4(listener.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
  if (fd.IsOpen()) {
    const int on = 1;
    ::setsockopt(fd.get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  }
  return fd;
}

bool Peer::Flush() {
  while (head < out.size()) {
    const ssize_t sent = ::send(fd.get(), out.data() + head, out.size() - head, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent < 0 && errno == EINTR) continue;
    if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    if (sent <= 0) return false;
    head += static_cast<std::size_t>(sent);
  }
  // The storage is reset only once everything has gone; after 300 of 1000 bytes, head is 300 and
  // Queued gives 700.
  if (head == out.size()) {
    out.clear();
    head = 0;
  }
  return true;
}

std::optional<std::vector<std::uint8_t>> Peer::Receive() {
  std::vector<std::uint8_t> block(kReadBlock);
  ssize_t got;
  do {
    got = ::recv(fd.get(), block.data(), block.size(), MSG_DONTWAIT);
  } while (got < 0 && errno == EINTR);
  // An empty block means nothing has arrived yet; a recv of 0, the peer's orderly end, becomes
  // nullopt below, as an error does.
  if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return std::vector<std::uint8_t>{};
  if (got <= 0) return std::nullopt;
  block.resize(static_cast<std::size_t>(got));
  return block;
}

void Peer::Close() {
  fd.Close();
  out.clear();
  head = 0;
}

}  // namespace torvik::modemsim
