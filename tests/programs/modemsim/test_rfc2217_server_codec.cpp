// The RFC 2217 server codec: negotiation against the verifier's own client
// codec, each command's acknowledgement in each manner, the order of data and
// commands, and modem-state notifications.
#include <gtest/gtest.h>

#include "platform/serial/rfc2217_codec.h"
#include "programs/modemsim/rfc2217_server_codec.h"

namespace torvik::rfc2217 {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Kind = ServerEvent::Kind;

// Telnet's command bytes, and the option number of COM-PORT-OPTION (44 decimal), which follows IAC
// SB in each command built here.
constexpr std::uint8_t kIac = 0xFF, kSb = 0xFA, kSe = 0xF0, kWill = 0xFB, kDo = 0xFD, kCpo = 0x2C;

// Frames a COM-PORT-OPTION command as IAC SB option code, the value, then IAC SE; the 6 reserved
// are those framing bytes. Command(5, {9}) gives FF FA 2C 05 09 FF F0. The value is copied
// unescaped, so a caller passing 0xFF would have to double it first.
Bytes Command(std::uint8_t code, const Bytes& value) {
  Bytes out;
  out.reserve(value.size() + 6);
  for (std::uint8_t byte : {kIac, kSb, kCpo, code}) out.push_back(byte);
  for (std::uint8_t byte : value) out.push_back(byte);
  out.push_back(kIac);
  out.push_back(kSe);
  return out;
}

// A server that the client has agreed COM-PORT-OPTION with.
ServerCodec AgreedServer(ServerManner manner, std::uint8_t lines = kModemCarrier | kModemDsr | kModemCts) {
  ServerCodec server(manner, 38400);
  Bytes ignored;
  // The lines are set before the option is agreed, so they are the state in force when agreement
  // comes. What the server sends up to that point, its opening and any first notification
  // included, is dropped, and tests using this helper see only the answers to their own input.
  server.UpdateModemLines(lines, ignored);
  server.Open(ignored);
  ServerDecoded decoded;
  server.Decode(Bytes{kIac, kWill, kCpo}, decoded);
  return server;
}

TEST(Rfc2217ServerCodec, TheVerifiersClientAgreesWithoutLoopsAndLearnsTheCarrier) {
  for (std::uint8_t lines :
       {std::uint8_t{kModemCarrier | kModemDsr | kModemCts}, std::uint8_t{kModemDsr | kModemCts}}) {
    SCOPED_TRACE(int{lines});
    ClientCodec client;
    ServerCodec server(ServerManner::kFull, 38400);
    Bytes toServer, toClient;
    server.UpdateModemLines(lines, toClient);
    EXPECT_TRUE(toClient.empty()) << "nothing is notified before the option is agreed";
    client.Open(toServer);
    server.Open(toClient);
    // The opening offers and asks for BINARY (0) and SUPPRESS-GO-AHEAD (3), then asks the client
    // for COM-PORT-OPTION. It is compared whole, so a change in the order fails here.
    EXPECT_EQ(toClient, (Bytes{kIac, kWill, 0, kIac, kDo, 0, kIac, kWill, 3, kIac, kDo, 3, kIac, kDo, kCpo}));
    std::optional<std::uint8_t> modemState;
    int rounds = 0;
    // Each round delivers what both sides had waiting, and the replies become the input of the
    // next round. The count stops the loop if the two codecs keep answering each other.
    while ((!toServer.empty() || !toClient.empty()) && ++rounds < 10) {
      ServerDecoded atServer;
      server.Decode(toServer, atServer);
      toServer.clear();
      Decoded atClient;
      client.Decode(toClient, atClient);
      toClient = atServer.replies;
      toServer = atClient.replies;
      // A later notification replaces an earlier one, so the value checked at the end is the last
      // the client was told.
      if (atClient.modemState) modemState = atClient.modemState;
      EXPECT_TRUE(atClient.data.empty());
      EXPECT_TRUE(atServer.events.empty());
    }
    // The count rises only while bytes are waiting, so at most three exchanges are allowed before
    // both sides fall silent.
    EXPECT_LT(rounds, 4) << "the negotiation settles";
    EXPECT_TRUE(server.ComPortAgreed());
    EXPECT_EQ(server.ModemStateMask(), kModemStateMask);
    ASSERT_TRUE(modemState.has_value());
    // Only the carrier bit is compared, since the notified byte can also hold other lines and
    // delta bits.
    EXPECT_EQ(*modemState & kModemCarrier, lines & kModemCarrier);
  }
}

// pyserial sends its WILL COM-PORT-OPTION only if our DO has not come first:
// when it has, it takes the DO for the answer and goes on to its settings,
// waiting for an answer to each. A client that refused the option stays
// unanswered.
TEST(Rfc2217ServerCodec, AClientThatCommandsWithoutItsWillIsServedAllTheSame) {
  const Bytes settings = {0xFF, 0xFA, 0x2C, 0x01, 0x00, 0x00, 0x96, 0x00, 0xFF, 0xF0,  // SET-BAUDRATE 38400
                          0xFF, 0xFA, 0x2C, 0x02, 0x08, 0xFF, 0xF0,                    // SET-DATASIZE 8
                          0xFF, 0xFA, 0x2C, 0x03, 0x01, 0xFF, 0xF0,                    // SET-PARITY none
                          0xFF, 0xFA, 0x2C, 0x04, 0x01, 0xFF, 0xF0};                   // SET-STOPSIZE 1
  // An acknowledgement's code is the command's plus 100, so 0x01 comes back as 0x65 and 0x04 as
  // 0x68. The values return unchanged because the server can take each of them.
  const Bytes answers = {0xFF, 0xFA, 0x2C, 0x65, 0x00, 0x00, 0x96, 0x00, 0xFF, 0xF0, 0xFF, 0xFA, 0x2C, 0x66, 0x08, 0xFF,
                         0xF0, 0xFF, 0xFA, 0x2C, 0x67, 0x01, 0xFF, 0xF0, 0xFF, 0xFA, 0x2C, 0x68, 0x01, 0xFF, 0xF0};
  // The modem state (carrier, DSR, CTS) first, as to a client that said WILL.
  const Bytes notified = {0xFF, 0xFA, 0x2C, 0x6B, 0xB0, 0xFF, 0xF0};
  struct Case {
    const char* name;
    ServerManner manner;
    Bytes negotiation;  // what the client answers our opening with
    Bytes negotiationReplies;
    Bytes settingsReplies;
  };
  const Bytes pyserial = {0xFF, 0xFD, 0x00, 0xFF, 0xFB, 0x00, 0xFF, 0xFD, 0x01, 0xFF, 0xFD, 0x2C};
  // The client asked the server to take on ECHO and COM-PORT-OPTION, and it declines both. The
  // second refusal concerns the server's own side of the option and does not stop it from serving
  // the client's commands.
  const Bytes refusals = {0xFF, 0xFC, 0x01, 0xFF, 0xFC, 0x2C};  // WONT ECHO, WONT COM-PORT-OPTION
  const Case cases[] = {
      {"pyserial, full", ServerManner::kFull, pyserial, refusals,
       [&] {
         Bytes both = notified;
         both.insert(both.end(), answers.begin(), answers.end());
         return both;
       }()},
      {"pyserial, terse", ServerManner::kTerse, pyserial, refusals, answers},
      {"COM-PORT-OPTION refused", ServerManner::kFull, {0xFF, 0xFC, 0x2C}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ServerCodec server(c.manner, 38400);
    Bytes opening;
    server.UpdateModemLines(kModemCarrier | kModemDsr | kModemCts, opening);
    server.Open(opening);
    ServerDecoded negotiated;
    server.Decode(c.negotiation, negotiated);
    EXPECT_EQ(negotiated.replies, c.negotiationReplies);
    ServerDecoded set;
    server.Decode(settings, set);
    EXPECT_EQ(set.replies, c.settingsReplies);
    // Agreement is expected exactly where settings are answered. The client that refused the
    // option gets no replies and stays not agreed, even after sending commands.
    EXPECT_EQ(server.ComPortAgreed(), !c.settingsReplies.empty());
  }
}

TEST(Rfc2217ServerCodec, EachCommandIsAnsweredWithTheValueInForce) {
  struct Case {
    const char* name;
    Bytes command;
    Bytes reply;  // in the full manner
    std::optional<Kind> event;
    std::uint32_t value = 0;
  };
  // The rate is four bytes, high byte first: 2400 is 00 00 09 60. The refused 00 00 30 39 is
  // 12345, and the answer carries the rate still in force, 38400 or 00 00 96 00. A query is
  // answered with the current state, so asking for DTR (7) returns 8, on. A wrong length or an
  // undefined value gets neither reply nor event.
  const Case cases[] = {
      {"rate set", Command(1, {0, 0, 0x09, 0x60}), Command(101, {0, 0, 0x09, 0x60}), Kind::kSetRate, 2400},
      {"rate asked", Command(1, {0, 0, 0, 0}), Command(101, {0, 0, 0x96, 0x00}), std::nullopt},
      {"rate no UART has", Command(1, {0, 0, 0x30, 0x39}), Command(101, {0, 0, 0x96, 0x00}), std::nullopt},
      {"rate of the wrong length", Command(1, {0x09, 0x60}), {}, std::nullopt},
      {"data size 7", Command(2, {7}), Command(102, {7}), std::nullopt},
      {"data size 9 keeps 8", Command(2, {9}), Command(102, {8}), std::nullopt},
      {"parity asked", Command(3, {0}), Command(103, {1}), std::nullopt},
      {"stop size 2", Command(4, {2}), Command(104, {2}), std::nullopt},
      {"DTR off", Command(5, {9}), Command(105, {9}), Kind::kSetDtr, 0},
      {"DTR asked", Command(5, {7}), Command(105, {8}), std::nullopt},
      {"RTS off", Command(5, {12}), Command(105, {12}), Kind::kSetRts, 0},
      {"hardware flow", Command(5, {3}), Command(105, {3}), std::nullopt},
      {"flow asked", Command(5, {0}), Command(105, {1}), std::nullopt},
      {"break asked", Command(5, {4}), Command(105, {6}), std::nullopt},
      {"control value undefined", Command(5, {99}), {}, std::nullopt},
      {"purge receive buffer", Command(12, {1}), Command(112, {1}), Kind::kPurge, 1},
      {"purge both", Command(12, {3}), Command(112, {3}), Kind::kPurge, 3},
      {"purge undefined", Command(12, {4}), {}, std::nullopt},
      {"line-state mask", Command(10, {0}), Command(110, {0}), std::nullopt},
      {"signature asked", Command(0, {}), Command(100, {'m', 'o', 'd', 'e', 'm', 's', 'i', 'm'}), std::nullopt},
      {"client's signature", Command(0, {'T', 'O', 'R', 'V', 'I', 'K'}), {}, std::nullopt},
      {"suspend", Command(8, {}), {}, Kind::kSuspend},
      {"a notification from the client", Command(7, {0x80}), {}, std::nullopt},
      {"a server code from the client", Command(105, {9}), {}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new server for each case keeps one setting from leaking into the next. With a shared one,
    // "rate asked" would answer the 2400 set just before it.
    ServerCodec server = AgreedServer(ServerManner::kFull);
    ServerDecoded decoded;
    server.Decode(c.command, decoded);
    EXPECT_EQ(decoded.replies, c.reply);
    if (c.event) {
      // One command must give a single event, and the ASSERT also guards the index below.
      ASSERT_EQ(decoded.events.size(), 1u);
      EXPECT_EQ(decoded.events[0].kind, *c.event);
      EXPECT_EQ(decoded.events[0].value, c.value);
    } else {
      EXPECT_TRUE(decoded.events.empty());
    }
  }
}

TEST(Rfc2217ServerCodec, TerseAndMuteMannersLeaveOutWhatTheirServersDo) {
  struct Case {
    Bytes command;
    bool terseAnswers;
  };
  // The terse manner acknowledges the line settings, here rate and data size, and leaves control,
  // masks and purge unanswered.
  const Case cases[] = {{Command(1, {0, 0, 0x09, 0x60}), true}, {Command(2, {8}), true},   {Command(5, {9}), false},
                        {Command(11, {0x88}), false},           {Command(10, {0}), false}, {Command(12, {1}), false}};
  for (const Case& c : cases) {
    // Byte 3 is the command code, after IAC, SB and the option number.
    SCOPED_TRACE(int{c.command[3]});
    ServerCodec terse = AgreedServer(ServerManner::kTerse);
    ServerCodec mute = AgreedServer(ServerManner::kMute);
    ServerDecoded byTerse, byMute;
    terse.Decode(c.command, byTerse);
    mute.Decode(c.command, byMute);
    EXPECT_EQ(!byTerse.replies.empty(), c.terseAnswers);
    EXPECT_TRUE(byMute.replies.empty());
    // A missing acknowledgement must not mean a missing effect, so both manners have to pass on
    // the same number of events. DTR off, for one, is unanswered by either and still has to reach
    // the modem.
    EXPECT_EQ(byTerse.events.size(), byMute.events.size()) << "the settings are honoured all the same";
  }
  // Only the full manner tells the state in force when the mask is set; the
  // terse one still notifies a change, the mute one never.
  ServerCodec terse = AgreedServer(ServerManner::kTerse);
  ServerCodec mute = AgreedServer(ServerManner::kMute);
  Bytes byTerse, byMute;
  terse.UpdateModemLines(kModemDsr | kModemCts, byTerse);
  mute.UpdateModemLines(kModemDsr | kModemCts, byMute);
  // Carrier was on in the helper's default lines and is now off, so its own bit is clear and its
  // delta bit is set. DSR and CTS are reported as they stand, without delta bits.
  EXPECT_EQ(byTerse, Command(107, {kModemDeltaCarrier | kModemDsr | kModemCts}));
  EXPECT_TRUE(byMute.empty());
}

TEST(Rfc2217ServerCodec, DataAndCommandsKeepTheOrderTheyWereSentIn) {
  ServerCodec server = AgreedServer(ServerManner::kFull);
  // Only the doubled IAC collapses, to one 0xFF. The 0xF0 is plain data because no command is open
  // when it arrives, so the first data event holds four bytes.
  Bytes block = {'A', 'T', kIac, kIac, 0xF0};  // a doubled IAC and an SE byte in the data
  const Bytes dtrOff = Command(5, {9});
  // The block alternates data, DTR off, data, DTR on, data, which makes the five events checked
  // below. The order matters to a modem: ++ sent while DTR is down must not be seen before the
  // drop or after the rise.
  block.insert(block.end(), dtrOff.begin(), dtrOff.end());
  block.insert(block.end(), {'+', '+'});
  const Bytes dtrOn = Command(5, {8});
  block.insert(block.end(), dtrOn.begin(), dtrOn.end());
  block.push_back('\r');
  // Fed whole and one byte at a time, the events come out the same.
  for (bool byteByByte : {false, true}) {
    SCOPED_TRACE(byteByByte);
    ServerCodec fresh = AgreedServer(ServerManner::kFull);
    ServerDecoded decoded;
    if (byteByByte) {
      // One ServerDecoded collects from all the calls, so neighbouring data bytes must join into
      // one event. The codec must also remember a half-read command from one call to the next.
      for (std::uint8_t byte : block) fresh.Decode(std::span(&byte, 1), decoded);
    } else {
      fresh.Decode(block, decoded);
    }
    ASSERT_EQ(decoded.events.size(), 5u);
    EXPECT_EQ(decoded.events[0].data, (Bytes{'A', 'T', 0xFF, 0xF0}));
    EXPECT_EQ(decoded.events[1].kind, Kind::kSetDtr);
    EXPECT_EQ(decoded.events[1].value, 0u);
    EXPECT_EQ(decoded.events[2].data, (Bytes{'+', '+'}));
    // The event carries the state and not the wire code: control value 8 becomes 1, and 9 became 0
    // above.
    EXPECT_EQ(decoded.events[3].value, 1u);
    EXPECT_EQ(decoded.events[4].data, (Bytes{'\r'}));
  }
}

TEST(Rfc2217ServerCodec, ModemStateIsNotifiedOnAMaskedChangeWithItsDeltaBits) {
  ServerCodec server = AgreedServer(ServerManner::kFull, kModemDsr | kModemCts);
  ServerDecoded masked;
  server.Decode(Command(11, {kModemStateMask}), masked);
  // Setting the mask brings two replies, the acknowledgement and then the state in force. DSR and
  // CTS are on, but the state is 0: the mask passes neither of them, and carrier is off.
  EXPECT_EQ(masked.replies, [] {
    Bytes expected = Command(111, {kModemStateMask});
    const Bytes state = Command(107, {0});
    expected.insert(expected.end(), state.begin(), state.end());
    return expected;
  }());
  struct Step {
    std::uint8_t lines;
    Bytes notified;
  };
  // The steps run on one server, and each is judged against the lines left by the step before.
  // Lines outside the mask neither cause a notification nor show up in one, so the last step
  // reports only the carrier's delta bit although CTS is on.
  const Step steps[] = {
      {kModemCarrier | kModemDsr | kModemCts, Command(107, {kModemCarrier | kModemDeltaCarrier})},
      {kModemCarrier | kModemDsr | kModemCts, {}},  // no change
      {kModemCarrier | kModemCts, {}},              // DSR is outside the mask
      {kModemCts, Command(107, {kModemDeltaCarrier})},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(int{step.lines});
    Bytes out;
    server.UpdateModemLines(step.lines, out);
    EXPECT_EQ(out, step.notified);
  }
}

TEST(Rfc2217ServerCodec, DataIsEscapedAndCrFollowsTheNvtRuleOnlyWhenBinaryIsRefused) {
  for (bool refused : {false, true}) {
    SCOPED_TRACE(refused);
    ServerCodec server(ServerManner::kFull, 38400);
    Bytes out;
    server.Open(out);
    ServerDecoded decoded;
    // In the other pass the client has not answered the opening at all, and the server still sends
    // as if binary were in force. It takes an explicit DONT to change that.
    if (refused) server.Decode(Bytes{kIac, 0xFE, 0}, decoded);  // DONT BINARY
    // The opening is dropped here, so only the encoded data is compared.
    out.clear();
    for (std::uint8_t byte : {std::uint8_t{'x'}, kIac, std::uint8_t{'\r'}}) server.EncodeData(byte, out);
    // The IAC is doubled in both passes. After a refusal the carriage return is followed by a NUL,
    // as the Telnet NVT requires of a CR that is not part of a line end.
    EXPECT_EQ(out, refused ? (Bytes{'x', kIac, kIac, '\r', 0}) : (Bytes{'x', kIac, kIac, '\r'}));
  }
}

}  // namespace
}  // namespace torvik::rfc2217
