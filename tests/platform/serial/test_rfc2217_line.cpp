// The RFC 2217 client end to end against the loopback test server.
#include <poll.h>
#include <stdlib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>

#include "fakes/rfc2217_test_server.h"
#include "platform/serial/fossil.h"
#include "platform/serial/line_driver.h"
#include "platform/serial/rfc2217_line.h"

namespace torvik {
namespace {

using Bytes = std::vector<std::uint8_t>;

// WILL BINARY, DO BINARY, WILL SGA, DO SGA, WILL COM-PORT-OPTION,
// SET-MODEMSTATE-MASK 0x88, SET-LINESTATE-MASK 0.
const Bytes kOpening = {0xFF, 0xFB, 0x00, 0xFF, 0xFD, 0x00, 0xFF, 0xFB, 0x03, 0xFF, 0xFD, 0x03, 0xFF, 0xFB, 0x2C,
                        0xFF, 0xFA, 0x2C, 0x0B, 0x88, 0xFF, 0xF0, 0xFF, 0xFA, 0x2C, 0x0A, 0x00, 0xFF, 0xF0};
// What an RFC 2217 server agrees to it with.
const Bytes kAgreement = {0xFF, 0xFD, 0x00, 0xFF, 0xFB, 0x00, 0xFF, 0xFD, 0x03, 0xFF, 0xFB, 0x03, 0xFF, 0xFD, 0x2C};

// Each test starts with a connected line whose opening has already been read off the server's
// side, so a later Receive sees just what that test provoked.
class Rfc2217LineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.Listening());
    std::string error;
    // Connect returns before Accept is called, in the same thread: the kernel completes the TCP
    // handshake for a listening socket by itself. Swapping the two would leave Accept with no
    // client to take.
    line = Rfc2217Line::Connect(server.Address(), kConnectTimeoutMs, error);
    ASSERT_NE(line, nullptr) << error;
    ASSERT_TRUE(server.Accept());
    // This checks the opening and also consumes it. Without it, the 29 opening bytes would come
    // first in every comparison below.
    ASSERT_EQ(server.Receive(kOpening.size()), kOpening);
  }

  // Asks the status as a waiting program does (sleeping on the line between
  // asks) until it satisfies the test.
  bool StatusBecomes(const std::function<bool(std::uint16_t)>& wanted) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(Rfc2217TestServer::kGenerousMs);
    while (std::chrono::steady_clock::now() < deadline) {
      // Status is called for its effect as well as its value, since it takes in what the server
      // sent. A test may therefore ignore the word and look at something else, such as the
      // server's input.
      if (wanted(line->Status())) return true;
      // The descriptors are gathered anew on every turn, and the sleep is cut at 20 ms, so a
      // condition that none of them signals is still checked again soon.
      std::vector<pollfd> fds;
      line->AddPollDescriptors(fds);
      ::poll(fds.data(), fds.size(), 20);
    }
    return false;
  }
  bool Carrier() {
    return StatusBecomes([](std::uint16_t s) { return (s & kStatusCarrier) != 0; });
  }
  // The two carrier waits return at once if the bit already stands as wanted. They prove a change
  // only when the opposite state was established before.
  bool NoCarrier() {
    return StatusBecomes([](std::uint16_t s) { return (s & kStatusCarrier) == 0; });
  }

  Rfc2217TestServer server;
  // Declared after the server, so it is destroyed first, while the server still exists.
  std::unique_ptr<Rfc2217Line> line;
};

TEST_F(Rfc2217LineTest, NegotiationAgreedNeedsNoAnswerAndEchoIsRefused) {
  server.Send(kAgreement);
  server.Send({0xFF, 0xFB, 0x01, 0xFF, 0xFD, 0x18});  // WILL ECHO, DO TERMINAL-TYPE
  ASSERT_TRUE(StatusBecomes([this](std::uint16_t) { return server.HasInput(); }));
  // DONT ECHO answers the WILL, and WONT TERMINAL-TYPE answers the DO. Had the line answered any
  // part of the agreement, which only confirms its own opening, those bytes would stand first here
  // and the comparison would fail.
  EXPECT_EQ(server.Receive(6), (Bytes{0xFF, 0xFE, 0x01, 0xFF, 0xFC, 0x18}));
}

TEST_F(Rfc2217LineTest, RateAndDtrGoOutAsTheirCommands) {
  EXPECT_TRUE(line->SetRate(2400));
  // 2400 is 0x00000960, sent high byte first in a ten-byte SET-BAUDRATE. Three commands of seven
  // bytes follow: data size 8, parity 1 (none) and stop size 1, which makes 10 + 21 = 31.
  EXPECT_EQ(server.Receive(31),
            (Bytes{0xFF, 0xFA, 0x2C, 0x01, 0x00, 0x00, 0x09, 0x60, 0xFF, 0xF0, 0xFF, 0xFA, 0x2C, 0x02, 0x08, 0xFF,
                   0xF0, 0xFF, 0xFA, 0x2C, 0x03, 0x01, 0xFF, 0xF0, 0xFF, 0xFA, 0x2C, 0x04, 0x01, 0xFF, 0xF0}));
  line->SetDtr(false);
  line->SetDtr(true);
  // SET-CONTROL takes 9 for DTR off and 8 for DTR on, seven bytes each. Both must arrive in order:
  // merging them into the final state would lose the drop.
  EXPECT_EQ(server.Receive(14),
            (Bytes{0xFF, 0xFA, 0x2C, 0x05, 0x09, 0xFF, 0xF0, 0xFF, 0xFA, 0x2C, 0x05, 0x08, 0xFF, 0xF0}));
}

TEST_F(Rfc2217LineTest, CommandsKeepTheirPlaceAmongTheData) {
  // "AT", DTR down, "1", CR: as SendModemString gives them.
  for (std::uint8_t b : Bytes{'A', 'T'}) line->Write(b);
  // The two letters have not been flushed yet, so the command has to queue behind them; sent
  // directly, it would overtake them.
  line->SetDtr(false);
  for (std::uint8_t b : Bytes{'1', 0x0D}) line->Write(b);
  line->FlushOutput();
  EXPECT_EQ(server.Receive(11), (Bytes{'A', 'T', 0xFF, 0xFA, 0x2C, 0x05, 0x09, 0xFF, 0xF0, '1', 0x0D}));
}

TEST_F(Rfc2217LineTest, PurgeOutputDropsWhatWasNotSent) {
  for (std::uint8_t b : Bytes{'o', 'l', 'd'}) line->Write(b);
  // Nothing was flushed, so the three bytes still wait in the line, where a purge can reach them.
  line->PurgeOutput();
  line->Write('n');
  line->FlushOutput();
  EXPECT_EQ(server.Receive(1), (Bytes{'n'}));  // first after the opening: nothing old before it
}

TEST_F(Rfc2217LineTest, CarrierFollowsTheModemStateNotifications) {
  EXPECT_NE(line->Status() & kStatusCarrier, 0);            // none yet: present
  // 0x6B is NOTIFY-MODEMSTATE as the server sends it, the client's code 7 plus 100. In the state
  // byte 0x80 is the carrier itself and 0x08 only says that it changed.
  server.Send({0xFF, 0xFA, 0x2C, 0x6B, 0x08, 0xFF, 0xF0});  // DCD off (delta)
  EXPECT_TRUE(NoCarrier());
  server.Send({0xFF, 0xFA, 0x2C, 0x6B, 0xB8, 0xFF, 0xF0});  // DCD, DSR, CTS on
  EXPECT_TRUE(Carrier());
  // DSR and CTS stay on (0x20 and 0x10) and the delta bit is clear, so the carrier must be read
  // from 0x80 alone.
  server.Send({0xFF, 0xFA, 0x2C, 0x6B, 0x30, 0xFF, 0xF0});
  EXPECT_TRUE(NoCarrier());
}

// A server that serves the client tells the carrier, or refuses COM-PORT;
// one that turns the client away agrees the options, perhaps (ser2net does),
// sends its reason and closes, telling nothing.
TEST(Rfc2217AwaitsServer, UntilItTellsTheCarrierRefusesComPortOrCloses) {
  const struct {
    const char* name;
    Bytes sent;
    bool hangUp;
    bool reported;  // the carrier has been reported
  } cases[] = {
      {"a carrier notification", {0xFF, 0xFA, 0x2C, 0x6B, 0x00, 0xFF, 0xF0}, false, true},
      {"COM-PORT refused", {0xFF, 0xFE, 0x2C}, false, false},
      {"turned away", {'i', 'n', ' ', 'u', 's', 'e', '\r', '\n'}, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rfc2217TestServer server;
    ASSERT_TRUE(server.Listening());
    std::string error;
    auto line = Rfc2217Line::Connect(server.Address(), kConnectTimeoutMs, error);
    ASSERT_NE(line, nullptr) << error;
    ASSERT_TRUE(server.Accept());
    ASSERT_EQ(server.Receive(kOpening.size()), kOpening);
    EXPECT_TRUE(line->AwaitsServer()) << "nothing from the server yet";
    EXPECT_FALSE(line->CarrierReported());
    // The agreement goes first in every case, so the COM-PORT refusal arrives as a DONT after an
    // earlier DO.
    Bytes sent = kAgreement;
    sent.insert(sent.end(), c.sent.begin(), c.sent.end());
    server.Send(sent);
    if (c.hangUp) server.HangUp();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(Rfc2217TestServer::kGenerousMs);
    while (line->AwaitsServer() && std::chrono::steady_clock::now() < deadline) {
      // The result is not needed; the call makes the line take in what arrived, without which
      // AwaitsServer could not change.
      line->Status();
      std::vector<pollfd> fds;
      line->AddPollDescriptors(fds);
      ::poll(fds.data(), fds.size(), 20);
    }
    EXPECT_FALSE(line->AwaitsServer());
    // A refused COM-PORT ends the waiting but leaves the connection open; only the hang-up makes
    // the line gone.
    EXPECT_EQ(line->Gone(), c.hangUp);
    // The notification's state byte is 0x00, carrier off, and still counts: this tells that the
    // server has spoken of the carrier, not that it is present.
    EXPECT_EQ(line->CarrierReported(), c.reported);
  }
}

TEST_F(Rfc2217LineTest, IacBothWays) {
  for (std::uint8_t b : Bytes{'a', 0xFF, 'b', 0xFF}) line->Write(b);
  line->FlushOutput();
  // 0xFF introduces a Telnet command, so as data it is doubled: four bytes written become six on
  // the wire.
  EXPECT_EQ(server.Receive(6), (Bytes{'a', 0xFF, 0xFF, 'b', 0xFF, 0xFF}));

  // The reverse: each pair of 0xFF is one data byte, and NUL and CR pass unchanged, so six bytes
  // are read as four.
  server.Send({0xFF, 0xFF, 0x00, 0xFF, 0xFF, 0x0D});
  ASSERT_TRUE(StatusBecomes([](std::uint16_t s) { return (s & kStatusDataReady) != 0; }));
  Bytes got;
  // A missing byte is recorded as '?', which fails the comparison instead of reading an empty
  // optional.
  for (int i = 0; i < 4; ++i) got.push_back(line->Read().value_or('?'));
  EXPECT_EQ(got, (Bytes{0xFF, 0x00, 0xFF, 0x0D}));
}

TEST_F(Rfc2217LineTest, PurgeInputAsksTheServerAndEmptiesTheLine) {
  server.Send({'j', 'u', 'n', 'k'});
  ASSERT_TRUE(StatusBecomes([](std::uint16_t s) { return (s & kStatusDataReady) != 0; }));
  line->PurgeInput();
  // Checked without waiting: the line's own input is emptied by the call itself, not when the
  // server answers.
  EXPECT_EQ(line->Status() & kStatusDataReady, 0);
  // 0x0C is PURGE-DATA and 1 selects the server's receive buffer.
  EXPECT_EQ(server.Receive(7), (Bytes{0xFF, 0xFA, 0x2C, 0x0C, 0x01, 0xFF, 0xF0}));
  // The test sends no acknowledgement of the purge first, so new data must be delivered without
  // one.
  server.Send({'O', 'K'});
  ASSERT_TRUE(StatusBecomes([](std::uint16_t s) { return (s & kStatusDataReady) != 0; }));
  EXPECT_EQ(line->Read(), std::optional<std::uint8_t>('O'));
}

TEST_F(Rfc2217LineTest, AServerThatHangsUpIsCarrierLost) {
  server.Send({'b', 'y', 'e'});
  server.HangUp();
  // The carrier drops although three received bytes are still unread.
  EXPECT_TRUE(NoCarrier());
  EXPECT_TRUE(line->Gone());
  // What had arrived can still be read; then Read gives nothing at once.
  EXPECT_EQ(line->Read(), std::optional<std::uint8_t>('b'));
  EXPECT_EQ(line->Read(), std::optional<std::uint8_t>('y'));
  EXPECT_EQ(line->Read(), std::optional<std::uint8_t>('e'));
  EXPECT_EQ(line->Read(), std::nullopt);
  // Sends are dropped, and a drain finds nothing to wait for.
  line->Write('x');
  line->SetDtr(false);
  // Both bits read as set on a line that is gone, so a loop waiting for room or for an empty
  // buffer ends.
  EXPECT_EQ(line->Status() & (kStatusRoom | kStatusOutputEmpty), kStatusRoom | kStatusOutputEmpty);
  EXPECT_FALSE(line->SetRate(9600));
}

TEST(Rfc2217Stall, AServerThatStopsReadingHoldsOnlyABoundedQueue) {
  Rfc2217TestServer server(Rfc2217TestServer::kSmallWindow);
  ASSERT_TRUE(server.Listening());
  std::string error;
  auto line = Rfc2217Line::Connect(server.Address(), kConnectTimeoutMs, error);
  ASSERT_NE(line, nullptr) << error;
  ASSERT_TRUE(server.Accept());
  // Writes while there is room, until a wait for room brings none.
  constexpr std::size_t kGenerousBound = 256 * 1024;  // left to the kernel's tuning: megabytes
  std::size_t taken = 0;
  // The loop ends when a wait brings no room, or once taken reaches the bound plus one, which then
  // fails the check below instead of running forever.
  while (taken <= kGenerousBound) {
    if ((line->Status() & kStatusRoom) != 0) {
      line->Write('s');
      ++taken;
      continue;
    }
    // A missing room bit may only mean that the buffer has not been sent on yet, so the line gets
    // 200 ms to pass output to the socket before it is judged stalled.
    line->AwaitOutput(200);
    if ((line->Status() & kStatusRoom) == 0) break;
  }
  EXPECT_LE(taken, kGenerousBound);
  EXPECT_GE(line->QueuedOutput(), kTxBufferSize);  // the line's own buffer is full
  EXPECT_EQ(line->Status() & kStatusOutputEmpty, 0);
}

TEST(Rfc2217Hostile, RequestsOfAServerThatNeverReadsQueueABoundedAnswer) {
  const struct {
    const char* name;
    Bytes request;
  } cases[] = {
      {"DO 5 over and over", {0xFF, 0xFD, 0x05}},
      {"DO and DONT of SGA in turn", {0xFF, 0xFE, 0x03, 0xFF, 0xFD, 0x03}},
      {"empty SIGNATURE requests", {0xFF, 0xFA, 0x2C, 0x64, 0xFF, 0xF0}},
  };
  // Answering every three-byte DO with a three-byte refusal would queue about 16 MiB over the
  // whole flood, far above the bound.
  constexpr std::size_t kFlood = 16 * 1024 * 1024;
  // The line's own queue and the socket's buffer, with room to spare.
  constexpr std::size_t kGenerousBound = 128 * 1024;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rfc2217TestServer server(Rfc2217TestServer::kSmallWindow);
    ASSERT_TRUE(server.Listening());
    std::string error;
    auto line = Rfc2217Line::Connect(server.Address(), kConnectTimeoutMs, error);
    ASSERT_NE(line, nullptr) << error;
    ASSERT_TRUE(server.Accept());
    // The requests are three or six bytes long, so the block ends at exactly 60000 bytes with no
    // request cut.
    Bytes block;
    while (block.size() < 60000) block.insert(block.end(), c.request.begin(), c.request.end());
    std::size_t sent = 0;
    std::size_t largest = 0;
    int refusedInARow = 0;  // the line has stopped reading: the flood cannot go on
    while (sent < kFlood && refusedInARow < 100) {
      const std::size_t taken = server.SendSome(block);
      sent += taken;
      // One refusal may be momentary, so any bytes taken start the count again; a hundred in a row
      // end the flood.
      refusedInARow = taken == 0 ? refusedInARow + 1 : 0;
      line->Status();  // polling: reads what came
      // Measured after Status, which is when answers to the new requests have joined the queue.
      largest = std::max(largest, line->QueuedOutput());
      if (taken == 0) {
        std::vector<pollfd> fds;
        line->AddPollDescriptors(fds);
        ::poll(fds.data(), fds.size(), 1);
      }
    }
    EXPECT_LE(largest, kGenerousBound) << sent << " bytes of requests sent";
    // The bound must be kept with the connection still up, not by dropping the server.
    EXPECT_FALSE(line->Gone());
  }
}

TEST(Rfc2217Connect, NoServerIsNoLine) {
  Rfc2217TestServer server;
  ASSERT_TRUE(server.Listening());
  // Taken while the server still listens; afterwards the address names a port where nobody does,
  // so the connection is refused at once.
  const NetworkAddress address = server.Address();
  server.StopListening();
  std::string error;
  EXPECT_EQ(Rfc2217Line::Connect(address, kConnectTimeoutMs, error), nullptr);
  EXPECT_EQ(error, "Connection refused");
}

TEST(Rfc2217Address, Forms) {
  // The scheme is matched in either case, one closing slash is allowed, and the brackets of an
  // IPv6 host are removed. Without brackets the host is refused, since its last group could not be
  // told from the port.
  const struct {
    const char* name;
    bool valid;
    const char* host;
    const char* port;
  } cases[] = {
      {"rfc2217://localhost:2217", true, "localhost", "2217"},
      {"RFC2217://10.0.0.5:7000/", true, "10.0.0.5", "7000"},
      {"rfc2217://[::1]:2217", true, "::1", "2217"},
      {"rfc2217://::1:2217", false, "", ""},
      {"rfc2217://host", false, "", ""},
      {"rfc2217://:2217", false, "", ""},
      {"rfc2217://host:port", false, "", ""},
      {"/dev/ttyUSB0", false, "", ""},
  };
  for (const auto& c : cases) {
    const auto address = ParseRfc2217Address(c.name);
    // A fatal check, because the lines below dereference the result; rows expected to be invalid
    // leave the loop body before that.
    ASSERT_EQ(address.has_value(), c.valid) << c.name;
    if (!c.valid) continue;
    EXPECT_EQ(address->host, c.host) << c.name;
    EXPECT_EQ(address->port, c.port) << c.name;
  }
}

// Through the Fossil calls and the host driver, as the door uses the line.
class LineDriverOverRfc2217 : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.Listening());
    ::setenv("TORVIK_COM3", server.Url().c_str(), 1);
  }
  void TearDown() override { ::unsetenv("TORVIK_COM3"); }

  Rfc2217TestServer server;
  LineDriver driver;
  // Declared after the driver it points to, so it is destroyed before it.
  ScopedFossilDriver scope{&driver};
};

TEST_F(LineDriverOverRfc2217, AServerThatNeverAcknowledgesHoldsNothingUp) {
  // Ports count from 0, so 2 is the COM3 named in SetUp.
  ASSERT_TRUE(FossilOpen(2));
  EXPECT_EQ(FossilLastStatus, kFossilInfoWord);
  ASSERT_TRUE(server.Accept());
  FossilSetRate(2, 38400);
  // The server has not answered the rate commands, yet the status must already offer carrier and
  // room.
  EXPECT_EQ(FossilLastStatus & (kStatusAlwaysSet | kStatusCarrier | kStatusRoom),
            kStatusAlwaysSet | kStatusCarrier | kStatusRoom);
  FossilSetDTR(2, false);
  FossilSetDTR(2, true);
  for (char c : std::string("ATH0\r")) FossilSend(2, static_cast<std::uint8_t>(c));
  FossilDrainOutput(2);
  // The line is closed before the server reads anything; the drained bytes must still reach it.
  FossilClose(2);

  Bytes expected = kOpening;
  const Bytes rest = {0xFF, 0xFA, 0x2C, 0x01, 0x00, 0x00, 0x96, 0x00, 0xFF, 0xF0,  // 38400
                      0xFF, 0xFA, 0x2C, 0x02, 0x08, 0xFF, 0xF0, 0xFF, 0xFA, 0x2C, 0x03, 0x01, 0xFF, 0xF0,
                      0xFF, 0xFA, 0x2C, 0x04, 0x01, 0xFF, 0xF0, 0xFF, 0xFA, 0x2C, 0x05, 0x09, 0xFF, 0xF0,
                      0xFF, 0xFA, 0x2C, 0x05, 0x08, 0xFF, 0xF0, 'A',  'T',  'H',  '0',  0x0D};
  expected.insert(expected.end(), rest.begin(), rest.end());
  // One byte more than expected is asked for, so a stray extra byte would show; when none comes,
  // the 500 ms limit ends the wait.
  EXPECT_EQ(server.Receive(expected.size() + 1, 500), expected);
}

TEST_F(LineDriverOverRfc2217, HangUpReadsAsCarrierLostThroughTheFossilCalls) {
  ASSERT_TRUE(FossilOpen(2));
  ASSERT_TRUE(server.Accept());
  EXPECT_NE(FossilStatus(2) & kStatusCarrier, 0);
  server.HangUp();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while ((FossilStatus(2) & kStatusCarrier) != 0 && std::chrono::steady_clock::now() < deadline) {
    std::vector<pollfd> fds;
    driver.AddPollDescriptors(fds);
    ::poll(fds.data(), fds.size(), 20);
  }
  // This is the word left by the last FossilStatus call in the loop condition, whether the loop
  // ended by lost carrier or by the deadline.
  EXPECT_EQ(FossilLastStatus & kStatusCarrier, 0);
  // With nothing left to read, the call returns 0 instead of waiting for a byte that cannot come.
  EXPECT_EQ(FossilReceive(2), 0);
  // These calls have no result to check; the test passes only if each returns on a dead line.
  FossilSend(2, 'x');
  FossilDrainOutput(2);
  FossilClose(2);
}

}  // namespace
}  // namespace torvik
