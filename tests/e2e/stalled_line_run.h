// stalled_line_run.h - the built torvik on a line that takes none of its
// output, started, brought to the point where a board would end it, ended
// there, and what it left: for the end-to-end test of the stalled line and
// the benchmark that times the exit.
//
// Two lines that stall: a pty whose output is stopped (flow control held for
// good), where torvik refuses an already verified caller and waits at the
// prompt with its output held; and an RFC 2217 server that has stopped
// reading, where torvik is in the middle of a 256 KiB intro screen.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "fakes/rfc2217_test_server.h"
#include "test_torvik_process.h"

namespace torvik::e2e {

struct StalledRunEnd {
  bool reached = false;  // the point to end the run at was reached (else nothing was sent)
  int exitCode = -1;
  double seconds = 0;  // from the signal, or the caller's Enter, to the exit
  std::string console;
  std::string log;
  std::string recordGiven;
  std::string recordHandedBack;
  std::string lineReceived;  // what the caller's side of a pty line received
};

// Once the point is reached: does what ends the run and times it to the
// exit. Then collects what the run left.
inline void EndAndCollect(TorvikProcess& torvik, const BoardTree& board, const std::function<void()>& endIt,
                          StalledRunEnd& end) {
  if (end.reached) {
    const auto start = std::chrono::steady_clock::now();
    endIt();
    end.exitCode = torvik.WaitExit();
    end.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  end.console = torvik.Output();
  end.log = board.Read("TORVIK.LOG");
  end.recordHandedBack = board.Read("max/lastuser.bbs");
}

// On a pty whose output is stopped, ended at the refusal's prompt by the
// signal, or with signal 0 by the caller's Enter.
inline StalledRunEnd EndHeldPtyRun(int signal) {
  StalledRunEnd end;
  BoardTree board;
  board.WriteConfig();
  end.recordGiven = UserRecordBytes({.priv = 30});
  board.Write("max/lastuser.bbs", end.recordGiven);
  ModemPty line;
  line.StopOutput();
  TorvikProcess torvik(board.root(), {"-P1", "-B38400"}, {{"TORVIK_COM1", line.SlaveName()}});
  // The refusal's prompt, shown on the console; to the caller it is held in the line.
  end.reached = torvik.WaitFor("Press ENTER to return to system ... ");
  EndAndCollect(
      torvik, board,
      [&] {
        if (signal != 0) {
          torvik.Signal(signal);
        } else {
          line.Send("\r");
        }
      },
      end);
  end.lineReceived = line.Received();
  return end;
}

// An intro screen far larger than the line's buffers and the server's window.
inline std::string LargeIntro() {
  std::string screen = "INTRO BEGINS\r\n";
  while (screen.size() < 256 * 1024) screen += "A screen line of the board's introduction, one of many.\r\n";
  return screen;
}

// On an RFC 2217 server that reads nothing, ended by the signal in the middle of the intro.
inline StalledRunEnd EndStalledServerRun(int signal) {
  StalledRunEnd end;
  BoardTree board;
  board.WriteConfig();
  board.Write("max/torvik/INTRO.SCR", LargeIntro());
  end.recordGiven = UserRecordBytes({});
  board.Write("max/lastuser.bbs", end.recordGiven);
  Rfc2217TestServer server(Rfc2217TestServer::kSmallWindow);
  if (!server.Listening()) return end;
  TorvikProcess torvik(board.root(), {"-P1", "-B38400"}, {{"TORVIK_COM1", server.Url()}});
  // The intro has begun on the console; the server reads none of it.
  end.reached = server.Accept(kGenerousMs) && torvik.WaitFor("INTRO BEGINS");
  EndAndCollect(
      torvik, board, [&] { torvik.Signal(signal); }, end);
  return end;
}

}  // namespace torvik::e2e
