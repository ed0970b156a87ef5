// loopback_port.h - modemsim's ports: a listening socket on 127.0.0.1, and
// the one client it serves with what waits to be sent to that client.
//
// Non-blocking throughout: nothing here waits (the simulator's poll() does),
// and a send takes what the socket takes now, the rest staying queued.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/regular_file.h"

namespace torvik::modemsim {

// A listening socket on 127.0.0.1 (port 0: any free one); closed, with error
// set, when it cannot be had.
FileDescriptor Listen(unsigned port, std::string& error);
unsigned PortOf(const FileDescriptor& listener);
// The next client waiting on the listener, with Nagle's delay off; closed
// when none waits.
FileDescriptor Accept(const FileDescriptor& listener);

// One connected client with what waits to be sent to it.
struct Peer {
  static constexpr std::size_t kReadBlock = 4096;

  FileDescriptor fd;
  std::vector<std::uint8_t> out;
  std::size_t head = 0;

  bool open() const { return fd.IsOpen(); }
  std::size_t Queued() const { return out.size() - head; }
  // Sends what the socket takes now; false when the peer is gone.
  bool Flush();
  // What has arrived (at most kReadBlock bytes): the bytes, or nothing when
  // the peer has gone.
  std::optional<std::vector<std::uint8_t>> Receive();
  void Close();
};

}  // namespace torvik::modemsim
