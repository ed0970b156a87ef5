// simulator.cpp - the simulated line's poll loop: clients taken and turned
// away, their bytes through the RFC 2217 server and the telnet codec to the
// phone line, and its outputs queued back.
#include "programs/modemsim/simulator.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "platform/signals.h"

namespace torvik::modemsim {
namespace {

// Bytes queued for one peer before the other side is no longer read.
constexpr std::size_t kMaxQueued = 256 * 1024;
constexpr std::string_view kPortInUse = "Port already in use\r\n";

}  // namespace

void Simulator::Note(std::string_view text) const {
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "modemsim: [%8.3f] ", static_cast<double>(Now()) / 1000.0);
  note_(stamp + std::string(text));
}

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
  // A run that starts with a call up gives every client a call of its own,
  // so a check of the line (trkcheck, whose leaving drops DTR) does not
  // spoil the verifier's run after it; the scenario starts over.
  if (boardClients_++ > 0 && scenario_.startConnected) {
    line_ = PhoneLine(scenario_, Now());
    if (screenFile_.IsOpen()) line_.KeepFarEndScreen();
    Note("the scenario starts again for this client (start connected)");
    if (person_.open()) line_.PersonArrived(Now());
  }
  server_.emplace(scenario_.manner, line_.Modem().DteRate());
  suspended_ = false;
  server_->UpdateModemLines(line_.ModemLines(), board_.out);
  server_->Open(board_.out);
  Note("a client is on the modem port");
  line_.DteConnected(Now());
}

void Simulator::AcceptPerson() {
  if (!TakeClient(person_, personListener_, "caller's")) return;
  personCodec_ = TelnetCaller(scenario_.callerTerminal);
  personCodec_.Open(Now(), person_.out);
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
  personCodec_.Decode(*block, Now(), keys, person_.out);
  line_.FromPerson(keys, Now());
}

void Simulator::RecordFarEndScreen(FileDescriptor file) {
  screenFile_ = std::move(file);
  line_.KeepFarEndScreen();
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
  if (person_.open()) {
    personCodec_.Advance(Now(), person_.out);
    if (!toPerson.empty()) personCodec_.Encode(toPerson, person_.out);
    for (const std::string& note : personCodec_.Notes()) Note(note);
    personCodec_.Notes().clear();
  }
  toPerson.clear();
  std::vector<std::uint8_t>& screen = line_.FarEndScreen();
  if (screenFile_.IsOpen() && !screen.empty()) {
    std::vector<std::uint8_t> shown;
    screenTranslation_.ToTerminal(screen, shown);
    if (!WriteFully(screenFile_.get(), shown.data(), shown.size())) {
      Note("the caller's screen can no longer be written; it is no longer recorded");
      screenFile_ = FileDescriptor();
    }
  }
  screen.clear();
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
    std::optional<Millis> next = line_.NextDeadline();
    if (const std::optional<Millis> answer = personCodec_.NextDeadline(); person_.open() && answer) {
      if (!next || *answer < *next) next = answer;
    }
    const int timeout = next ? static_cast<int>(std::max<Millis>(0, *next - Now())) : -1;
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

}  // namespace torvik::modemsim
