// simulator.h - the simulated phone line's loop: the modem's port and the
// caller's, each serving one client at a time, the phone line between them,
// and one poll() that sleeps until a client sends, a queue can drain, or the
// line's next deadline comes.
//
// One client at a time on each port: another is told the port is in use and
// closed, as ser2net does. A client that leaves drops DTR, as a closed serial
// port does. With a call up at the start (start connected), each later client
// of the modem's port gets the scenario from its start: a call up, the dial
// plan and the scripted caller anew. A side whose peer cannot keep up is not read until its queue
// drains. SIGINT, SIGTERM and SIGHUP end the run; with once it ends too when
// the first client of the modem's port has left. Every event goes to the
// note sink as a line of its own, stamped with the seconds since the start
// (the program prints them; a test keeps them).
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/regular_file.h"
#include "programs/modemsim/caller_terminal.h"
#include "programs/modemsim/hayes_modem.h"
#include "programs/modemsim/loopback_port.h"
#include "programs/modemsim/modem_scenario.h"
#include "programs/modemsim/phone_line.h"
#include "programs/modemsim/rfc2217_server_codec.h"
#include "programs/modemsim/telnet_caller.h"

namespace torvik::modemsim {

// Takes each event line, "modemsim: [   1.250] ...", without a line end.
using NoteSink = std::function<void(const std::string& line)>;

class Simulator {
 public:
  // personListener is closed when no person is the caller.
  Simulator(const ModemScenario& scenario, FileDescriptor boardListener, FileDescriptor personListener, bool once,
            NoteSink note)
      : start_(std::chrono::steady_clock::now()),
        scenario_(scenario),
        line_(scenario, 0),
        boardListener_(std::move(boardListener)),
        personListener_(std::move(personListener)),
        once_(once),
        note_(std::move(note)) {}

  // What the far end's terminal is sent, written to file as it goes, as a VT
  // terminal gets it (caller_terminal.h), so that tail -f shows the caller's
  // screen; the board's bytes on the line are not changed.
  void RecordFarEndScreen(FileDescriptor file);
  // Until a signal, or with --once the end of the first board session.
  void Run();

 private:
  Millis Now() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_).count();
  }
  void Note(std::string_view text) const;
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
  NoteSink note_;
  bool sessionOver_ = false;
  int boardClients_ = 0;

  Peer board_;
  std::optional<rfc2217::ServerCodec> server_;
  bool suspended_ = false;  // the client asked for a pause in the data
  Peer person_;
  TelnetCaller personCodec_;
  FileDescriptor screenFile_;
  VtTranslation screenTranslation_;
};

}  // namespace torvik::modemsim
