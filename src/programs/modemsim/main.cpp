// main.cpp - the simulated phone line as a program: a Hayes modem
// served as an RFC 2217 port on 127.0.0.1, and at the far end of its line the
// scenario's caller: a script, or a person on a second port.
//
//   modemsim [--port N] [--caller-port N] [--once] [SCENARIO] [--KEY VALUE]...
//
// Each --KEY VALUE is a scenario line (modem_scenario.h) read after the
// file's. The first lines of output name the ports (0 asks for free ones);
// every event follows as a line of its own. One client at a time on each
// port: another is told the port is in use and closed, as ser2net does. A
// client that leaves drops DTR, as a closed serial port does. SIGINT, SIGTERM
// and SIGHUP end the run; --once ends it when the first board client leaves.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/regular_file.h"
#include "platform/signals.h"
#include "programs/modemsim/modem_scenario.h"
#include "programs/modemsim/phone_line.h"
#include "programs/modemsim/rfc2217_server_codec.h"
#include "programs/modemsim/telnet_caller.h"
#include "support/escaped_text.h"
#include "support/whole_number.h"

namespace {

using namespace torvik;
using namespace torvik::modemsim;

// Bytes queued for one peer before the other side is no longer read.
constexpr std::size_t kMaxQueued = 256 * 1024;
constexpr std::size_t kReadBlock = 4096;
constexpr std::string_view kPortInUse = "Port already in use\r\n";
constexpr int kUsageExit = 1;
constexpr std::uint32_t kHighestPort = 65535;  // a TCP port is 16 bits

// A listening socket on 127.0.0.1 (port 0: any free one).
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

// One connected client with what waits to be sent to it.
struct Peer {
  FileDescriptor fd;
  std::vector<std::uint8_t> out;
  std::size_t head = 0;

  bool open() const { return fd.IsOpen(); }
  std::size_t Queued() const { return out.size() - head; }
  // Sends what the socket takes now; false when the peer is gone.
  bool Flush() {
    while (head < out.size()) {
      const ssize_t sent = ::send(fd.get(), out.data() + head, out.size() - head, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (sent < 0 && errno == EINTR) continue;
      if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
      if (sent <= 0) return false;
      head += static_cast<std::size_t>(sent);
    }
    if (head == out.size()) {
      out.clear();
      head = 0;
    }
    return true;
  }
  // What has arrived: the bytes, or nothing when the peer has gone.
  std::optional<std::vector<std::uint8_t>> Receive() {
    std::vector<std::uint8_t> block(kReadBlock);
    ssize_t got;
    do {
      got = ::recv(fd.get(), block.data(), block.size(), MSG_DONTWAIT);
    } while (got < 0 && errno == EINTR);
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return std::vector<std::uint8_t>{};
    if (got <= 0) return std::nullopt;
    block.resize(static_cast<std::size_t>(got));
    return block;
  }
  void Close() {
    fd.Close();
    out.clear();
    head = 0;
  }
};

FileDescriptor Accept(const FileDescriptor& listener) {
  FileDescriptor fd(::accept4(listener.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
  if (fd.IsOpen()) {
    const int on = 1;
    ::setsockopt(fd.get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  }
  return fd;
}

class Simulator {
 public:
  Simulator(const ModemScenario& scenario, FileDescriptor boardListener, FileDescriptor personListener, bool once)
      : start_(std::chrono::steady_clock::now()),
        scenario_(scenario),
        line_(scenario, 0),
        boardListener_(std::move(boardListener)),
        personListener_(std::move(personListener)),
        once_(once) {}

  // Until a signal, or with --once the end of the first board session.
  void Run();

 private:
  Millis Now() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_).count();
  }
  void Note(std::string_view text) const {
    std::printf("modemsim: [%8.3f] %.*s\n", static_cast<double>(Now()) / 1000.0, static_cast<int>(text.size()),
                text.data());
    std::fflush(stdout);
  }
  void AcceptBoard();
  void AcceptPerson();
  // A client from `listener` onto `peer`; while one is there, a newcomer is
  // told the port is in use and closed. True when `peer` has a new client.
  bool TakeClient(Peer& peer, const FileDescriptor& listener, std::string_view which);
  void ReadBoard();
  void ReadPerson();
  void BoardGone();
  void PersonGone();
  void TakeBoardEvents(const rfc2217::ServerDecoded& decoded);
  // The line's outputs into the queues, its notes printed, the queues sent.
  void Pump();

  std::chrono::steady_clock::time_point start_;
  const ModemScenario& scenario_;
  PhoneLine line_;
  FileDescriptor boardListener_;
  FileDescriptor personListener_;
  bool once_;
  bool sessionOver_ = false;

  Peer board_;
  std::optional<rfc2217::ServerCodec> server_;
  bool suspended_ = false;  // the client asked for a pause in the data
  Peer person_;
  TelnetCaller personCodec_;
};

bool Simulator::TakeClient(Peer& peer, const FileDescriptor& listener, std::string_view which) {
  FileDescriptor client = Accept(listener);
  if (!client.IsOpen()) return false;
  if (peer.open()) {
    (void)!::send(client.get(), kPortInUse.data(), kPortInUse.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    Note("a second client on the " + std::string(which) + " port is turned away");
    return false;
  }
  peer.fd = std::move(client);
  return true;
}

void Simulator::AcceptBoard() {
  if (!TakeClient(board_, boardListener_, "modem")) return;
  server_.emplace(scenario_.manner, line_.Modem().DteRate());
  suspended_ = false;
  server_->UpdateModemLines(line_.ModemLines(), board_.out);
  server_->Open(board_.out);
  Note("a client is on the modem port");
  line_.DteConnected(Now());
}

void Simulator::AcceptPerson() {
  if (!TakeClient(person_, personListener_, "caller's")) return;
  personCodec_ = TelnetCaller();
  personCodec_.Open(person_.out);
  line_.PersonArrived(Now());
}

void Simulator::BoardGone() {
  board_.Close();
  server_.reset();
  Note("the client has left the modem port");
  line_.DteGone(Now());
  if (once_) sessionOver_ = true;
}

void Simulator::PersonGone() {
  person_.Close();
  line_.PersonLeft(Now());
}

void Simulator::TakeBoardEvents(const rfc2217::ServerDecoded& decoded) {
  using Kind = rfc2217::ServerEvent::Kind;
  for (const rfc2217::ServerEvent& event : decoded.events) {
    switch (event.kind) {
      case Kind::kData:
        line_.FromDte(event.data, Now());
        break;
      case Kind::kSetRate:
        line_.SetDteRate(event.value);
        Note("the port's rate is set to " + std::to_string(event.value));
        break;
      case Kind::kSetDtr:
        line_.SetDtr(event.value != 0, Now());
        break;
      case Kind::kPurge:
        // What the modem said and the client has not been sent yet.
        if ((event.value & rfc2217::kPurgeServerReceive) != 0) line_.ToDte().clear();
        break;
      case Kind::kSuspend:
        suspended_ = true;
        break;
      case Kind::kResume:
        suspended_ = false;
        break;
      case Kind::kSetRts:
        break;
    }
  }
}

void Simulator::ReadBoard() {
  std::optional<std::vector<std::uint8_t>> block = board_.Receive();
  if (!block) {
    BoardGone();
    return;
  }
  rfc2217::ServerDecoded decoded;
  server_->Decode(*block, decoded);
  board_.out.insert(board_.out.end(), decoded.replies.begin(), decoded.replies.end());
  TakeBoardEvents(decoded);
}

void Simulator::ReadPerson() {
  std::optional<std::vector<std::uint8_t>> block = person_.Receive();
  if (!block) {
    PersonGone();
    return;
  }
  std::vector<std::uint8_t> keys;
  personCodec_.Decode(*block, keys, person_.out);
  line_.FromPerson(keys, Now());
}

void Simulator::Pump() {
  std::vector<std::uint8_t>& toDte = line_.ToDte();
  if (!board_.open()) {
    toDte.clear();  // nobody on the port: what the modem says is lost, as on an unplugged cable
  } else if (!suspended_ && !toDte.empty()) {
    for (std::uint8_t byte : toDte) server_->EncodeData(byte, board_.out);
    toDte.clear();
  } else if (suspended_ && toDte.size() > kMaxQueued) {
    // Held past its room, as a real modem's buffer overruns: the client is
    // still read while it holds the data, or it could never resume it.
    toDte.resize(kMaxQueued);
  }
  if (board_.open()) server_->UpdateModemLines(line_.ModemLines(), board_.out);
  std::vector<std::uint8_t>& toPerson = line_.ToPerson();
  if (person_.open() && !toPerson.empty()) personCodec_.Encode(toPerson, person_.out);
  toPerson.clear();
  for (const std::string& note : line_.Notes()) Note(note);
  line_.Notes().clear();
  if (board_.open() && !board_.Flush()) BoardGone();
  if (person_.open() && !person_.Flush()) PersonGone();
}

void Simulator::Run() {
  while (!sessionOver_) {
    if (const int signalNumber = PendingSignal(); signalNumber != 0) {
      Note(std::string("ended by signal ") + (signalNumber == SIGINT    ? "SIGINT"
                                              : signalNumber == SIGTERM ? "SIGTERM"
                                                                        : "SIGHUP"));
      return;
    }
    line_.Advance(Now());
    Pump();

    // A side whose peer cannot keep up is not read until the queue drains:
    // nor is a client that sends without reading what it is answered (the
    // modem's echo, telnet replies), since each byte it sends queues more for it.
    const bool boardBacklog = board_.Queued() > kMaxQueued || (!suspended_ && line_.ToDte().size() > kMaxQueued);
    const bool personBacklog = person_.Queued() > kMaxQueued;
    std::vector<pollfd> fds;
    fds.push_back({boardListener_.get(), POLLIN, 0});
    if (personListener_.IsOpen()) fds.push_back({personListener_.get(), POLLIN, 0});
    const std::size_t boardAt = fds.size();
    if (board_.open()) {
      const short events =
          static_cast<short>((personBacklog || boardBacklog ? 0 : POLLIN) | (board_.Queued() > 0 ? POLLOUT : 0));
      fds.push_back({board_.fd.get(), events, 0});
    }
    const std::size_t personAt = fds.size();
    if (person_.open()) {
      const short events =
          static_cast<short>((boardBacklog || personBacklog ? 0 : POLLIN) | (person_.Queued() > 0 ? POLLOUT : 0));
      fds.push_back({person_.fd.get(), events, 0});
    }
    int timeout = -1;
    if (const std::optional<Millis> next = line_.NextDeadline()) {
      timeout = static_cast<int>(std::max<Millis>(0, *next - Now()));
    }
    const int ready = ::poll(fds.data(), fds.size(), timeout);
    if (ready < 0) continue;  // a signal: looked at above
    if ((fds[0].revents & POLLIN) != 0) AcceptBoard();
    if (personListener_.IsOpen() && (fds[1].revents & POLLIN) != 0) AcceptPerson();
    if (boardAt < fds.size() && fds[boardAt].fd == board_.fd.get() && fds[boardAt].revents != 0) {
      if ((fds[boardAt].revents & (POLLIN | POLLHUP | POLLERR)) != 0) ReadBoard();
    }
    if (personAt < fds.size() && person_.open() && fds[personAt].fd == person_.fd.get() && fds[personAt].revents != 0) {
      if ((fds[personAt].revents & (POLLIN | POLLHUP | POLLERR)) != 0) ReadPerson();
    }
    Pump();
  }
}

void Usage() {
  std::fputs(
      "usage: modemsim [--port N] [--caller-port N] [--once] [SCENARIO] [--KEY VALUE]...\n"
      "  a simulated Hayes modem as an RFC 2217 port on 127.0.0.1; the scenario\n"
      "  (a file, and --KEY VALUE lines after it) says what the line and the caller do\n",
      stderr);
}

bool ReadScenarioFile(const std::string& path, ModemScenario& scenario, std::string& error) {
  // A regular file only: a FIFO would hold the open, a device never ends.
  const FileDescriptor file = OpenRegularFile(path, O_RDONLY);
  if (!file) {
    error = "cannot open " + EscapeText(path);
    return false;
  }
  std::string text;
  text.resize(kMaxScenarioBytes + 1);
  const ssize_t got = ReadFully(file.get(), text.data(), text.size());
  if (got < 0) {
    error = "cannot read " + EscapeText(path);
    return false;
  }
  text.resize(static_cast<std::size_t>(got));
  if (text.size() > kMaxScenarioBytes) {
    error = EscapeText(path) + " is too long for a scenario";
    return false;
  }
  if (!ParseScenario(text, scenario, error)) {
    error = EscapeText(path) + ", " + EscapeText(error);
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  unsigned boardPort = 0;
  unsigned personPort = 0;
  bool once = false;
  std::optional<std::string> scenarioFile;
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--help" || argument == "-h") {
      Usage();
      return 0;
    }
    if (argument == "--once") {
      once = true;
    } else if (argument.rfind("--", 0) == 0) {
      if (i + 1 >= arguments.size()) {
        std::fprintf(stderr, "modemsim: %s wants a value\n", EscapeText(argument).c_str());
        return kUsageExit;
      }
      const std::string& value = arguments[++i];
      if (argument == "--port" || argument == "--caller-port") {
        const std::optional<std::uint32_t> port = WholeNumber(value, kHighestPort);
        if (!port) {
          std::fprintf(stderr, "modemsim: %s wants a port number\n", argument.c_str());
          return kUsageExit;
        }
        (argument == "--port" ? boardPort : personPort) = *port;
      } else {
        lines.push_back(argument.substr(2) + " " + value);
      }
    } else if (!scenarioFile) {
      scenarioFile = argument;
    } else {
      Usage();
      return kUsageExit;
    }
  }

  ModemScenario scenario;
  std::string error;
  if (scenarioFile && !ReadScenarioFile(*scenarioFile, scenario, error)) {
    std::fprintf(stderr, "modemsim: %s\n", error.c_str());
    return kUsageExit;
  }
  for (const std::string& line : lines) {
    if (!ApplyScenarioLine(line, scenario, error)) {
      std::fprintf(stderr, "modemsim: --%s\n", EscapeText(error).c_str());
      return kUsageExit;
    }
  }

  InstallSignalFlags();
  std::signal(SIGPIPE, SIG_IGN);
  FileDescriptor boardListener = Listen(boardPort, error);
  if (!boardListener.IsOpen()) {
    std::fprintf(stderr, "modemsim: cannot listen on port %u: %s\n", boardPort, error.c_str());
    return kUsageExit;
  }
  FileDescriptor personListener;
  if (scenario.caller == CallerKind::kPerson) {
    personListener = Listen(personPort, error);
    if (!personListener.IsOpen()) {
      std::fprintf(stderr, "modemsim: cannot listen on port %u: %s\n", personPort, error.c_str());
      return kUsageExit;
    }
  }
  std::printf("modemsim: modem on rfc2217://127.0.0.1:%u\n", PortOf(boardListener));
  if (personListener.IsOpen()) {
    const unsigned port = PortOf(personListener);
    std::printf("modemsim: caller's terminal on 127.0.0.1:%u (telnet 127.0.0.1 %u)\n", port, port);
  }
  std::fflush(stdout);

  Simulator simulator(scenario, std::move(boardListener), std::move(personListener), once);
  simulator.Run();
  return 0;
}
