// The simulator's loop in-process, on a thread of its own: a client on the
// modem's port is answered by the modem, a second client is turned away, and
// the run ends when the first client leaves (once) or at a caught signal.
#include "programs/modemsim/simulator.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "fakes/caught_signal.h"
#include "programs/modemsim/loopback_port.h"
#include "programs/modemsim/modem_scenario.h"

namespace torvik::modemsim {
namespace {

constexpr int kGenerousMs = 10000;

// A blocking client of a loopback port, closed with its scope.
class Client {
 public:
  explicit Client(unsigned port) : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    connected_ = ::connect(fd_.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  bool connected() const { return connected_; }
  void Send(const std::string& bytes) {
    ASSERT_EQ(::send(fd_.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
  }
  // What arrives until `text` is among it, the peer closes, or the limit.
  std::string ReadUntil(const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kGenerousMs);
    while (received_.find(text) == std::string::npos && !closed_) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
      pollfd fd{fd_.get(), POLLIN, 0};
      if (left <= 0 || ::poll(&fd, 1, static_cast<int>(left)) <= 0) break;
      char block[512];
      const ssize_t got = ::recv(fd_.get(), block, sizeof block, 0);
      if (got <= 0) {
        closed_ = true;
      } else {
        received_.append(block, static_cast<std::size_t>(got));
      }
    }
    return received_;
  }
  bool closed() const { return closed_; }
  void Close() { fd_.Close(); }

 private:
  FileDescriptor fd_;
  bool connected_ = false;
  std::string received_;
  bool closed_ = false;
};

// The simulator on the modem's port (any free one), run on a thread; its
// notes kept. A run still going at the end is stopped by a SIGTERM.
class SimulatorRun {
 public:
  explicit SimulatorRun(const std::vector<std::string>& lines) {
    std::string error;
    for (const std::string& line : lines) EXPECT_TRUE(ApplyScenarioLine(line, scenario_, error)) << error;
    FileDescriptor listener = Listen(0, error);
    EXPECT_TRUE(listener.IsOpen()) << error;
    port_ = PortOf(listener);
    simulator_.emplace(scenario_, std::move(listener), FileDescriptor(), true,
                       [this](const std::string& line) { notes_ += line + "\n"; });
    thread_ = std::thread([this] {
      simulator_->Run();
      ended_.set_value();
    });
  }
  ~SimulatorRun() {
    if (!Ended()) ::pthread_kill(thread_.native_handle(), SIGTERM);
    thread_.join();
  }
  unsigned port() const { return port_; }
  bool Ended() const { return end_.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready; }
  // True when the run ended within the limit; the notes may be read then.
  bool WaitEnd() { return end_.wait_for(std::chrono::milliseconds(kGenerousMs)) == std::future_status::ready; }
  void Signal(int signal) { ::pthread_kill(thread_.native_handle(), signal); }
  const std::string& notes() const { return notes_; }

 private:
  SignalFlags flags_;
  ModemScenario scenario_;
  unsigned port_ = 0;
  std::string notes_;
  std::promise<void> ended_;
  std::future<void> end_ = ended_.get_future();
  std::optional<Simulator> simulator_;
  std::thread thread_;
};

TEST(Simulator, AnswersItsClientTurnsASecondAwayAndEndsWhenTheFirstLeaves) {
  SimulatorRun run({"start idle", "caller none"});
  Client board(run.port());
  ASSERT_TRUE(board.connected());
  board.Send("AT\r");
  EXPECT_NE(board.ReadUntil("AT\r\r\nOK\r\n").find("AT\r\r\nOK\r\n"), std::string::npos) << "the echo, then OK";

  Client second(run.port());
  ASSERT_TRUE(second.connected());
  EXPECT_EQ(second.ReadUntil("never"), "Port already in use\r\n");
  EXPECT_TRUE(second.closed());

  board.Send("ATE0\r");
  EXPECT_NE(board.ReadUntil("ATE0\r\r\nOK\r\n").find("ATE0\r\r\nOK\r\n"), std::string::npos)
      << "the first client is still served";
  board.Close();
  ASSERT_TRUE(run.WaitEnd()) << "once: the run ends with the first client";
  const std::string& notes = run.notes();
  const std::size_t on = notes.find("] a client is on the modem port\n");
  const std::size_t away = notes.find("] a second client on the modem port is turned away\n");
  const std::size_t left = notes.find("] the client has left the modem port\n");
  EXPECT_NE(on, std::string::npos) << notes;
  EXPECT_LT(on, away) << notes;
  EXPECT_LT(away, left) << notes;
  EXPECT_NE(left, std::string::npos) << notes;
  EXPECT_EQ(notes.rfind("modemsim: [", 0), 0u) << notes;
}

TEST(Simulator, ACaughtSignalEndsTheRun) {
  SimulatorRun run({"start idle", "caller none"});
  Client board(run.port());
  ASSERT_TRUE(board.connected());
  board.Send("AT\r");
  board.ReadUntil("OK\r\n");
  run.Signal(SIGTERM);
  ASSERT_TRUE(run.WaitEnd());
  EXPECT_NE(run.notes().find("] ended by signal SIGTERM\n"), std::string::npos) << run.notes();
}

}  // namespace
}  // namespace torvik::modemsim
