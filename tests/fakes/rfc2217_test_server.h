// rfc2217_test_server.h - a network serial port on loopback, driven by the test.
//
// The server runs in the test's own thread: it listens on 127.0.0.1, port 0,
// so the kernel picks a free port and Address() reports the one it got (the
// kernel completes the client's connection before Accept), and the test says
// what it sends and reads what the client sent, waiting for bytes under a
// generous limit. It answers nothing by itself, so it is also the server that
// never acknowledges. Made with kSmallWindow it keeps its receive window
// small, so a client whose bytes it does not read stalls after a few
// kilobytes: a server that has stopped reading.
//
// A flood is the one thing sent from a thread of its own: a request over and
// over, as fast as the client takes it, reading nothing, while the test runs
// the client in its own thread. It goes on until the client closes the
// connection or a generous limit passes, and says which came first.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "platform/serial/rfc2217_line.h"

namespace torvik {

class Rfc2217TestServer {
 public:
  using Bytes = std::vector<std::uint8_t>;
  static constexpr int kGenerousMs = 5000;

  enum class Window { kUsual, kSmall };
  static constexpr Window kSmallWindow = Window::kSmall;

  explicit Rfc2217TestServer(Window window = Window::kUsual);
  ~Rfc2217TestServer();
  Rfc2217TestServer(const Rfc2217TestServer&) = delete;
  Rfc2217TestServer& operator=(const Rfc2217TestServer&) = delete;

  bool Listening() const { return listener_ >= 0; }
  NetworkAddress Address() const { return {"127.0.0.1", std::to_string(port_)}; }
  std::string Url() const { return "rfc2217://127.0.0.1:" + std::to_string(port_); }

  bool Accept(int limitMs = kGenerousMs);
  // The next count bytes from the client (fewer if the limit passes first).
  Bytes Receive(std::size_t count, int limitMs = kGenerousMs);
  // Whether the client has sent anything that was not read yet.
  bool HasInput();
  void Send(const Bytes& bytes);
  // As much of bytes as the connection takes now, without waiting: how many.
  std::size_t SendSome(const Bytes& bytes);
  void HangUp();
  // Stops listening: the port then refuses connections.
  void StopListening();

  // Sends request over and over until the client leaves or limitMs passes;
  // the connection is the flood's alone until AwaitFloodEnd.
  void StartFlood(const Bytes& request, int limitMs = kFloodLimitMs);
  enum class FloodEnd { kClientLeft, kLimitPassed };
  // Waits for the flood to end, and says what ended it.
  FloodEnd AwaitFloodEnd();
  // The bytes of requests the client has taken so far.
  std::size_t FloodSent() const { return floodSent_; }
  static constexpr int kFloodLimitMs = 20000;

 private:
  void Flood(Bytes block, int limitMs);

  int listener_ = -1;
  int connection_ = -1;
  int port_ = 0;
  std::thread flooder_;
  std::atomic<std::size_t> floodSent_{0};
  std::atomic<bool> clientLeft_{false};
};

}  // namespace torvik
