// The built modemsim, reached through the verifier's own RFC 2217 client:
// carrier and DTR, dials answered as the scenario says, the server manners,
// junk and second clients, a person on the caller's port, its ends, and the
// scenarios it refuses (a FIFO or a directory at once).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <functional>
#include <memory>

#include "modemsim_process.h"
#include "platform/serial/fossil.h"
#include "platform/serial/rfc2217_line.h"
#include "test_tools_run.h"

namespace torvik::e2e {
using namespace std::string_view_literals;

namespace {

// The board's end: the verifier's Rfc2217Line, asked as a waiting program
// asks it (sleeping on the line between asks).
class BoardLine {
 public:
  explicit BoardLine(int port) {
    std::string error;
    line_ = Rfc2217Line::Connect({"127.0.0.1", std::to_string(port)}, kModemsimGenerousMs, error);
  }
  bool Connected() const { return line_ != nullptr; }
  Rfc2217Line& line() { return *line_; }

  bool StatusBecomes(const std::function<bool(std::uint16_t)>& wanted) {
    const auto deadline = DeadlineIn(kModemsimGenerousMs);
    while (MillisecondsLeft(deadline) > 0) {
      const std::uint16_t status = line_->Status();
      if ((status & kStatusDataReady) != 0) {
        if (std::optional<std::uint8_t> byte = line_->Read()) received_.push_back(static_cast<char>(*byte));
        continue;
      }
      if (wanted(status)) return true;
      Sleep();
    }
    return false;
  }
  bool Carrier() {
    return StatusBecomes([](std::uint16_t s) { return (s & kStatusCarrier) != 0; });
  }
  bool NoCarrier() {
    return StatusBecomes([](std::uint16_t s) { return (s & kStatusCarrier) == 0; });
  }
  bool Answered(std::uint8_t command) {
    return StatusBecomes([&](std::uint16_t) { return line_->AnswersTo(command) > 0; });
  }
  // Waits until the text has arrived after what earlier waits found.
  bool WaitFor(std::string_view text) {
    const bool found =
        StatusBecomes([&](std::uint16_t) { return received_.find(text, searched_) != std::string::npos; });
    if (found) searched_ = received_.find(text, searched_) + text.size();
    return found;
  }
  void Send(std::string_view text) {
    for (char c : text) line_->Write(static_cast<std::uint8_t>(c));
    line_->FlushOutput();
  }
  const std::string& Received() const { return received_; }

 private:
  void Sleep() {
    std::vector<pollfd> fds;
    line_->AddPollDescriptors(fds);
    ::poll(fds.data(), fds.size(), 20);
  }

  std::unique_ptr<Rfc2217Line> line_;
  std::string received_;
  std::size_t searched_ = 0;
};

TEST(ModemsimRun, TheCallerIsOnLineUntilDtrDropsAndADialAtTheSetRateBringsItBack) {
  ModemsimProcess modemsim({"--port", "0", "--caller", "none", "--dial", "connect after 0.5"});
  BoardLine board(modemsim.ModemPort());
  ASSERT_TRUE(board.Connected()) << modemsim.Output();
  ASSERT_TRUE(board.Answered(rfc2217::kNotifyModemstate));
  EXPECT_TRUE(board.Carrier());
  ASSERT_TRUE(board.line().SetRate(2400));
  EXPECT_TRUE(board.Answered(rfc2217::kSetBaudrate));
  board.line().SetDtr(false);
  EXPECT_TRUE(board.NoCarrier());
  board.line().SetDtr(true);
  board.Send("ATDT1-613-555-1234\r");
  EXPECT_TRUE(board.WaitFor("ATDT1-613-555-1234\r\r\nCONNECT 2400\r\n")) << board.Received();
  EXPECT_TRUE(board.Carrier());
  EXPECT_TRUE(modemsim.WaitFor("modem: dial 1: CONNECT 2400")) << modemsim.Output();
}

TEST(ModemsimRun, EachDialIsAnsweredAsTheScenarioFileSays) {
  tools_e2e::TempDirectory directory;
  directory.Write("dials.scn",
                  "# the board dials out three times\n"
                  "caller none\n"
                  "start  idle\n"
                  "dial   busy after 0.2\n"
                  "dial   no-dialtone after 0.2\n"
                  "dial   connect 14400/ARQ after 0.4 first ring,echo\n");
  ModemsimProcess modemsim({directory / "dials.scn"});
  BoardLine board(modemsim.ModemPort());
  ASSERT_TRUE(board.Connected()) << modemsim.Output();
  EXPECT_TRUE(board.NoCarrier());
  board.Send("ATDT5551234\r");
  EXPECT_TRUE(board.WaitFor("\r\nBUSY\r\n")) << board.Received();
  board.Send("ATDT5551234\r");
  EXPECT_TRUE(board.WaitFor("\r\nNO DIALTONE\r\n")) << board.Received();
  EXPECT_FALSE(board.line().Status() & kStatusCarrier);
  board.Send("ATDT5551234\r");
  EXPECT_TRUE(board.WaitFor("\r\nRING\r\n\r\nATDT5551234\r\n\r\nCONNECT 14400/ARQ\r\n")) << board.Received();
  EXPECT_TRUE(board.Carrier());
}

TEST(ModemsimRun, ServerMannersAnswerAndNotifyAsTheirServersDo) {
  struct Case {
    const char* manner;
    bool controlAnswered;
    bool carrierSeenLost;
  };
  const Case cases[] = {{"full", true, true}, {"terse", false, true}, {"mute", false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.manner);
    ModemsimProcess modemsim({"--caller", "none", "--server", c.manner});
    BoardLine board(modemsim.ModemPort());
    ASSERT_TRUE(board.Connected()) << modemsim.Output();
    board.line().SetDtr(false);
    board.line().SetDtr(true);
    // The modem hung up and takes commands: everything before was seen.
    board.Send("AT\r");
    ASSERT_TRUE(board.WaitFor("AT\r\r\nOK\r\n")) << board.Received();
    EXPECT_EQ(board.line().AnswersTo(rfc2217::kSetControl) > 0, c.controlAnswered);
    EXPECT_EQ((board.line().Status() & kStatusCarrier) == 0, c.carrierSeenLost);
  }
}

// The characters after AT that a Hayes modem keeps of a command line.
constexpr std::size_t kCommandRoom = 40;

TEST(ModemsimRun, JunkASecondClientAndADroppedOneGetWhatAServerWouldAnswer) {
  ModemsimProcess modemsim({"--caller", "none", "--start", "idle"});
  const int port = modemsim.ModemPort();
  RawClient first(port);
  ASSERT_TRUE(first.Connected()) << modemsim.Output();
  std::string junk;
  for (int b = 0; b < 256; ++b) junk.push_back(static_cast<char>(b));
  junk += "\xf1";                                                    // makes the last byte IAC NOP
  junk += "\xff\xfd\x63";                                            // DO an unknown option
  junk += "\xff\xfa\x2c\x01" + std::string(1000, 'x') + "\xff\xf0";  // an overlong subnegotiation
  junk += "\xff\xfa\x2c\x05\x09\xff\xfd\x64";                        // one cut short by a DO
  first.Send(junk);
  first.Send("\rAT" + std::string(kCommandRoom + 1, 'E') + "\rAT\r");
  EXPECT_TRUE(first.WaitFor("\xff\xfc\x63\xff\xfc\x64")) << "the unknown options are refused";
  EXPECT_TRUE(first.WaitFor("\r\nERROR\r\n")) << "the overlong command line";
  EXPECT_TRUE(first.WaitFor("AT\r\r\nOK\r\n"));

  RawClient second(port);
  ASSERT_TRUE(second.Connected());
  EXPECT_TRUE(second.WaitClosed());
  EXPECT_EQ(second.Received(), "Port already in use\r\n");
  first.Send("AT\r");
  EXPECT_TRUE(first.WaitFor("AT\r\r\nOK\r\n")) << "the first client keeps the port";

  first.Close();
  ASSERT_TRUE(modemsim.WaitFor("the client has left the modem port")) << modemsim.Output();
  BoardLine next(port);
  ASSERT_TRUE(next.Connected());
  next.Send("AT\r");
  EXPECT_TRUE(next.WaitFor("OK\r\n")) << next.Received();
}

// Each client negotiates afresh, and one that answers as pyserial does when
// the server's opening comes before its own requests (no WILL COM-PORT-OPTION,
// then the four settings, each awaited) gets every answer it waits for.
TEST(ModemsimRun, EveryClientIsServedAfreshThePyserialOneToo) {
  ModemsimProcess modemsim({"--caller", "none", "--start", "idle"});
  const int port = modemsim.ModemPort();
  {
    BoardLine first(port);
    ASSERT_TRUE(first.Connected()) << modemsim.Output();
    ASSERT_TRUE(first.line().SetRate(2400));
    EXPECT_TRUE(first.Answered(rfc2217::kSetBaudrate));
  }
  ASSERT_TRUE(modemsim.WaitFor("the client has left the modem port")) << modemsim.Output();

  RawClient second(port);
  ASSERT_TRUE(second.Connected());
  // WILL BINARY, DO BINARY, WILL SGA, DO SGA, DO COM-PORT-OPTION: the opening again.
  EXPECT_TRUE(second.WaitFor("\xff\xfb\x00\xff\xfd\x00\xff\xfb\x03\xff\xfd\x03\xff\xfd\x2c"sv));
  // DO BINARY, WILL BINARY, DO ECHO, DO COM-PORT-OPTION.
  second.Send("\xff\xfd\x00\xff\xfb\x00\xff\xfd\x01\xff\xfd\x2c"sv);
  EXPECT_TRUE(second.WaitFor("\xff\xfc\x01\xff\xfc\x2c"sv)) << "WONT ECHO, WONT COM-PORT-OPTION";
  second.Send(
      "\xff\xfa\x2c\x01\x00\x00\x96\x00\xff\xf0"  // SET-BAUDRATE 38400
      "\xff\xfa\x2c\x02\x08\xff\xf0"              // SET-DATASIZE 8
      "\xff\xfa\x2c\x03\x01\xff\xf0"              // SET-PARITY none
      "\xff\xfa\x2c\x04\x01\xff\xf0"sv);          // SET-STOPSIZE 1
  // The modem state (DSR and CTS, no carrier), then each setting as in force.
  EXPECT_TRUE(
      second.WaitFor("\xff\xfa\x2c\x6b\x30\xff\xf0"
                     "\xff\xfa\x2c\x65\x00\x00\x96\x00\xff\xf0"
                     "\xff\xfa\x2c\x66\x08\xff\xf0"
                     "\xff\xfa\x2c\x67\x01\xff\xf0"
                     "\xff\xfa\x2c\x68\x01\xff\xf0"sv))
      << modemsim.Output();
  EXPECT_TRUE(modemsim.WaitFor("the port's rate is set to 38400")) << modemsim.Output();
}

// A client that sends and never reads the modem's echo: modemsim stops reading
// it once the echo has piled up, rather than holding all it sends in memory.
TEST(ModemsimRun, AClientThatReadsNoneOfItsEchoIsNoLongerRead) {
  ModemsimProcess modemsim({"--caller", "none", "--start", "idle"});
  RawClient client(modemsim.ModemPort());
  ASSERT_TRUE(client.Connected()) << modemsim.Output();
  // Far more than the queue and every socket buffer between hold: unbounded,
  // modemsim takes it all within seconds.
  constexpr std::size_t kLimit = 256u << 20;
  const std::size_t sent = client.FloodUnread(std::string(64 * 1024, 'A'), kLimit, 2000);
  EXPECT_LT(sent, kLimit) << "modemsim went on reading a client that reads nothing";
  modemsim.Signal(SIGTERM);
  EXPECT_EQ(modemsim.WaitExit(), 0) << modemsim.Output();
}

TEST(ModemsimRun, APersonOnTheCallersPortSeesTheBoardAndIsCalledBack) {
  ModemsimProcess modemsim({"--caller", "person", "--dial", "connect 2400 after 0.3"});
  BoardLine board(modemsim.ModemPort());
  ASSERT_TRUE(board.Connected()) << modemsim.Output();
  EXPECT_TRUE(board.NoCarrier()) << "nobody has called yet";
  RawClient person(modemsim.CallerPort());
  ASSERT_TRUE(person.Connected());
  // WILL BINARY, DO BINARY, WILL ECHO, WILL SGA, DO SGA: character mode.
  EXPECT_TRUE(person.WaitFor("\xff\xfb\x00\xff\xfd\x00\xff\xfb\x01\xff\xfb\x03\xff\xfd\x03"));
  EXPECT_TRUE(person.WaitFor("\r\nCONNECT 38400\r\n"));
  EXPECT_TRUE(board.Carrier());
  board.Send("\x1b[1;33mTORVIK\r\n");
  EXPECT_TRUE(person.WaitFor("\x1b[1;33mTORVIK\r\n"));
  person.Send("555-1234\r\n");
  EXPECT_TRUE(board.WaitFor("555-1234\r")) << board.Received();
  board.line().SetDtr(false);
  EXPECT_TRUE(person.WaitFor("\r\nNO CARRIER\r\n"));
  board.line().SetDtr(true);
  board.Send("ATDT5551234\r");
  EXPECT_TRUE(person.WaitFor("\r\nRING\r\n"));
  EXPECT_TRUE(person.WaitFor("\r\nCONNECT 2400\r\n"));
  EXPECT_TRUE(board.WaitFor("CONNECT 2400\r\n")) << board.Received();
  RawClient another(modemsim.CallerPort());
  EXPECT_TRUE(another.WaitClosed());
  EXPECT_EQ(another.Received(), "Port already in use\r\n");
  person.Close();
  EXPECT_TRUE(board.NoCarrier());
  EXPECT_TRUE(board.WaitFor("\r\nNO CARRIER\r\n"));
}

// A person in telnet inside xterm: asked its type, it answers, and gets the
// board's clear screen with a cursor home and its box drawing in UTF-8; its
// Backspace reaches the board as BS.
TEST(ModemsimRun, APersonsVtTerminalGetsTheBoardsScreensTranslated) {
  ModemsimProcess modemsim({"--caller", "person"});
  BoardLine board(modemsim.ModemPort());
  ASSERT_TRUE(board.Connected()) << modemsim.Output();
  RawClient person(modemsim.CallerPort());
  ASSERT_TRUE(person.Connected());
  EXPECT_TRUE(person.WaitFor("\xff\xfd\x18"));              // DO TERMINAL-TYPE
  person.Send("\xff\xfb\x18");                              // WILL TERMINAL-TYPE
  EXPECT_TRUE(person.WaitFor("\xff\xfa\x18\x01\xff\xf0"));  // SB TERMINAL-TYPE SEND SE
  person.Send("\xff\xfa\x18\x00XTERM-256COLOR\xff\xf0"sv);
  EXPECT_TRUE(person.WaitFor("\r\nCONNECT 38400\r\n"));
  board.Send("\x1b[2J\xc9\xcd\xbb\r\n");
  EXPECT_TRUE(person.WaitFor("\x1b[2J\x1b[H\xe2\x95\x94\xe2\x95\x90\xe2\x95\x97\r\n"));
  person.Send("12\x7f");
  EXPECT_TRUE(board.WaitFor("12\b")) << board.Received();
  EXPECT_TRUE(modemsim.WaitFor("the caller's terminal is XTERM-256COLOR: a VT terminal")) << modemsim.Output();
}

// What the scripted caller's terminal is sent, recorded as a VT terminal
// shows it (for tail -f beside the sysop's console): the board's clear with a
// cursor home, its box drawing in UTF-8, and the line going dead.
TEST(ModemsimRun, TheCallersScreenIsRecordedForAVtTerminal) {
  tools_e2e::TempDirectory directory;
  ModemsimProcess modemsim({"--caller-screen", directory / "caller.screen"});
  BoardLine board(modemsim.ModemPort());
  ASSERT_TRUE(board.Connected()) << modemsim.Output();
  EXPECT_TRUE(board.Carrier());
  board.Send("\x1b[2J\xc9\xcd\r\n");
  ASSERT_TRUE(modemsim.WaitFor("the board's port is open")) << modemsim.Output();
  board.line().SetDtr(false);
  ASSERT_TRUE(modemsim.WaitFor("caller: hears the line go dead")) << modemsim.Output();
  EXPECT_EQ(directory.Read("caller.screen"), "\x1b[2J\x1b[H\xe2\x95\x94\xe2\x95\x90\r\n\r\nNO CARRIER\r\n");
  modemsim.Signal(SIGTERM);
  EXPECT_EQ(modemsim.WaitExit(), 0);
}

TEST(ModemsimRun, ASignalOrTheEndOfTheOnlySessionEndsTheRun) {
  for (int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    ModemsimProcess modemsim({"--caller", "none"});
    BoardLine board(modemsim.ModemPort());
    ASSERT_TRUE(board.Connected());
    ASSERT_TRUE(modemsim.WaitFor("a client is on the modem port"));
    modemsim.Signal(signal);
    EXPECT_EQ(modemsim.WaitExit(), 0);
    EXPECT_NE(modemsim.Output().find(signal == SIGTERM ? "ended by signal SIGTERM" : "ended by signal SIGINT"),
              std::string::npos);
    EXPECT_TRUE(board.NoCarrier()) << "the connection closed reads as carrier lost";
  }
  ModemsimProcess once({"--once", "--caller", "none"});
  {
    BoardLine board(once.ModemPort());
    ASSERT_TRUE(board.Connected());
    ASSERT_TRUE(once.WaitFor("a client is on the modem port"));
  }
  EXPECT_EQ(once.WaitExit(), 0) << once.Output();
}

TEST(ModemsimRun, ABadScenarioIsRefusedWithItsLine) {
  tools_e2e::TempDirectory directory;
  directory.Write("bad.scn", "caller script\ndial ringing\n");
  ASSERT_EQ(::mkfifo((directory / "pipe.scn").c_str(), 0600), 0);  // an open that waited would wait for a writer
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {{{directory / "bad.scn"}, "bad.scn, line 2: unknown dial result 'ringing'"},
                        {{directory / "missing.scn"}, "cannot open"},
                        {{directory / "pipe.scn"}, "modemsim: cannot open " + directory / "pipe.scn"},
                        {{directory.path()}, "modemsim: cannot open " + directory.path()},
                        {{directory / "bad.scn", "--dial", "busy"}, "bad.scn, line 2: unknown dial result 'ringing'"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    ModemsimProcess modemsim(c.args);
    EXPECT_EQ(modemsim.WaitExit(), 1);
    EXPECT_NE(modemsim.Output().find(c.message), std::string::npos) << modemsim.Output();
  }
}

}  // namespace
}  // namespace torvik::e2e
