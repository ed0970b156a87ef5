// The Telnet / RFC 2217 client codec: bytes in, events and bytes out.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/serial/rfc2217_codec.h"

namespace torvik::rfc2217 {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Decode appends to the Decoded it is given, so passing the same one twice returns the earlier
// data as well. Without one, replies and events are dropped.
Bytes Feed(ClientCodec& codec, const Bytes& in, Decoded* decoded = nullptr) {
  Decoded local;
  Decoded& out = decoded != nullptr ? *decoded : local;
  codec.Decode(in, out);
  return out.data;
}

// The opening bytes are thrown away, but the codec still remembers what it asked for; that is what
// lets a later DO or WILL pass as an agreement needing no answer.
ClientCodec OpenedCodec() {
  ClientCodec codec;
  Bytes ignored;
  codec.Open(ignored);
  return codec;
}

TEST(Rfc2217Codec, OpeningAsksForTheOptionsAndTheCarrierNotifications) {
  ClientCodec codec;
  Bytes out;
  codec.Open(out);
  EXPECT_EQ(out, (Bytes{0xFF, 0xFB, 0x00, 0xFF, 0xFD, 0x00,           // WILL BINARY, DO BINARY
                        0xFF, 0xFB, 0x03, 0xFF, 0xFD, 0x03,           // WILL SGA, DO SGA
                        0xFF, 0xFB, 0x2C,                             // WILL COM-PORT-OPTION
                        0xFF, 0xFA, 0x2C, 0x0B, 0x88, 0xFF, 0xF0,     // SET-MODEMSTATE-MASK DCD|dDCD
                        0xFF, 0xFA, 0x2C, 0x0A, 0x00, 0xFF, 0xF0}));  // SET-LINESTATE-MASK 0
}

TEST(Rfc2217Codec, AnswersTheServersRequests) {
  // A DO is answered with WILL or WONT, a WILL with DO or DONT, and a repeat with nothing, which
  // keeps two ends from answering each other for ever. In the last row DO, DONT, DONT, DO, DO,
  // DONT give nothing, WONT, nothing, WILL, nothing, WONT.
  const struct {
    const char* what;
    Bytes in;
    Bytes replies;
  } cases[] = {
      {"agreements of what was asked need no answer",
       {0xFF, 0xFD, 0x00, 0xFF, 0xFB, 0x00, 0xFF, 0xFD, 0x2C, 0xFF, 0xFB, 0x03},
       {}},
      {"ECHO is refused both ways", {0xFF, 0xFB, 0x01, 0xFF, 0xFD, 0x01}, {0xFF, 0xFE, 0x01, 0xFF, 0xFC, 0x01}},
      {"an unknown option is refused", {0xFF, 0xFD, 0x18}, {0xFF, 0xFC, 0x18}},
      {"the server is not the com port client", {0xFF, 0xFB, 0x2C}, {0xFF, 0xFE, 0x2C}},
      {"a repeated agreement is not answered", {0xFF, 0xFD, 0x00, 0xFF, 0xFD, 0x00}, {}},
      {"a withdrawn option is acknowledged", {0xFF, 0xFD, 0x03, 0xFF, 0xFE, 0x03}, {0xFF, 0xFC, 0x03}},
      {"a refusal of what was asked is not answered", {0xFF, 0xFE, 0x00, 0xFF, 0xFC, 0x00}, {}},
      {"a request after a refusal is agreed", {0xFF, 0xFE, 0x03, 0xFF, 0xFD, 0x03}, {0xFF, 0xFB, 0x03}},
      {"a refused request repeated is refused once",
       {0xFF, 0xFD, 0x05, 0xFF, 0xFD, 0x05, 0xFF, 0xFB, 0x18, 0xFF, 0xFD, 0x05, 0xFF, 0xFB, 0x18},
       {0xFF, 0xFC, 0x05, 0xFF, 0xFE, 0x18}},
      {"each change of a toggled option is answered, each repeat is not",
       {0xFF, 0xFD, 0x03, 0xFF, 0xFE, 0x03, 0xFF, 0xFE, 0x03, 0xFF, 0xFD, 0x03, 0xFF, 0xFD, 0x03, 0xFF, 0xFE, 0x03},
       {0xFF, 0xFC, 0x03, 0xFF, 0xFB, 0x03, 0xFF, 0xFC, 0x03}},
  };
  for (const auto& c : cases) {
    ClientCodec codec = OpenedCodec();
    Decoded decoded;
    codec.Decode(c.in, decoded);
    EXPECT_EQ(decoded.replies, c.replies) << c.what;
    EXPECT_TRUE(decoded.data.empty()) << c.what;
  }
}

TEST(Rfc2217Codec, IacIsDoubledInDataBothWays) {
  ClientCodec codec = OpenedCodec();
  Bytes out;
  for (std::uint8_t byte : Bytes{0x41, 0xFF, 0x00, 0x0D, 0xFF}) codec.EncodeData(byte, out);
  // Five bytes become seven, as both 0xFF are doubled; 0x0D gains no 0x00 because binary has been
  // asked for and not refused.
  EXPECT_EQ(out, (Bytes{0x41, 0xFF, 0xFF, 0x00, 0x0D, 0xFF, 0xFF}));

  EXPECT_EQ(Feed(codec, {0x41, 0xFF, 0xFF, 0x42, 0x0D, 0x00}), (Bytes{0x41, 0xFF, 0x42, 0x0D, 0x00}));
  // An escape split across two reads.
  EXPECT_EQ(Feed(codec, {0x43, 0xFF}), (Bytes{0x43}));
  // The lone 0xFF that ended the previous read is held in the codec, so the first byte here
  // completes the pair and gives one 0xFF.
  EXPECT_EQ(Feed(codec, {0xFF, 0x44}), (Bytes{0xFF, 0x44}));
}

TEST(Rfc2217Codec, CommandsOfTheLine) {
  ClientCodec codec = OpenedCodec();
  Bytes out;
  codec.EncodeSetLine(9600, out);
  // The rate goes out as four bytes, high byte first: 9600 is 0x2580, hence 00 00 25 80.
  EXPECT_EQ(out, (Bytes{0xFF, 0xFA, 0x2C, 0x01, 0x00, 0x00, 0x25, 0x80, 0xFF, 0xF0,  // SET-BAUDRATE 9600
                        0xFF, 0xFA, 0x2C, 0x02, 0x08, 0xFF, 0xF0,                    // SET-DATASIZE 8
                        0xFF, 0xFA, 0x2C, 0x03, 0x01, 0xFF, 0xF0,                    // SET-PARITY NONE
                        0xFF, 0xFA, 0x2C, 0x04, 0x01, 0xFF, 0xF0}));                 // SET-STOPSIZE 1
  out.clear();
  codec.EncodeSetDtr(true, out);
  codec.EncodeSetDtr(false, out);
  codec.EncodePurgeServerReceive(out);
  EXPECT_EQ(out, (Bytes{0xFF, 0xFA, 0x2C, 0x05, 0x08, 0xFF, 0xF0,     // SET-CONTROL DTR ON
                        0xFF, 0xFA, 0x2C, 0x05, 0x09, 0xFF, 0xF0,     // SET-CONTROL DTR OFF
                        0xFF, 0xFA, 0x2C, 0x0C, 0x01, 0xFF, 0xF0}));  // PURGE-DATA receive
}

TEST(Rfc2217Codec, IacIsDoubledInSubnegotiationValuesBothWays) {
  ClientCodec codec = OpenedCodec();
  Bytes out;
  // Chosen for its two 0xFF bytes: the four-byte value takes six on the wire.
  codec.EncodeSetLine(0x0001FFFF, out);
  // Keeps the first command alone: four bytes of header, six of value and two of ending make 12.
  out.resize(12);
  EXPECT_EQ(out, (Bytes{0xFF, 0xFA, 0x2C, 0x01, 0x00, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xF0}));

  Decoded decoded;
  // The server's answer carries 0x65, which is 100 above the 0x01 of the request.
  Feed(codec, {0xFF, 0xFA, 0x2C, 0x65, 0x00, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xF0}, &decoded);
  ASSERT_EQ(decoded.acknowledgements.size(), 1u);
  EXPECT_EQ(decoded.acknowledgements[0].command, kSetBaudrate);
  EXPECT_EQ(decoded.acknowledgements[0].value, (Bytes{0x00, 0x01, 0xFF, 0xFF}));
}

TEST(Rfc2217Codec, ModemStateSplitAcrossReadsAmidData) {
  ClientCodec codec = OpenedCodec();
  Decoded first, second, third;
  // The cuts fall after the option byte and between 0xFF and 0xF0, the pair that ends the block.
  // Nothing is reported before the 0xF0 arrives, and data on either side still comes through.
  EXPECT_EQ(Feed(codec, {0x61, 0xFF, 0xFA, 0x2C}, &first), (Bytes{0x61}));
  EXPECT_EQ(Feed(codec, {0x6B, 0x88, 0xFF}, &second), (Bytes{}));
  EXPECT_EQ(Feed(codec, {0xF0, 0x62}, &third), (Bytes{0x62}));
  EXPECT_FALSE(first.modemState.has_value());
  EXPECT_FALSE(second.modemState.has_value());
  EXPECT_EQ(third.modemState, std::optional<std::uint8_t>(0x88));

  Decoded twice;
  Feed(codec, {0xFF, 0xFA, 0x2C, 0x6B, 0x80, 0xFF, 0xF0, 0xFF, 0xFA, 0x2C, 0x6B, 0x08, 0xFF, 0xF0}, &twice);
  EXPECT_EQ(twice.modemState, std::optional<std::uint8_t>(0x08));  // the last one counts
}

TEST(Rfc2217Codec, MalformedAndForeignSubnegotiationsAreDropped) {
  ClientCodec codec = OpenedCodec();
  // A block with 200 value bytes is dropped whole, yet its end is still found, so none of it leaks
  // into the data and the 0x41 after it is read normally.
  Bytes longOne = {0xFF, 0xFA, 0x2C, 0x6B};
  longOne.insert(longOne.end(), 200, 0x80);
  longOne.insert(longOne.end(), {0xFF, 0xF0, 0x41});
  Decoded decoded;
  EXPECT_EQ(Feed(codec, longOne, &decoded), (Bytes{0x41}));
  EXPECT_FALSE(decoded.modemState.has_value());

  // 0x07 without the server's offset of 100 is not taken as a modem state. In the third block 0xFF
  // followed by 0xFB ends the block unfinished; the WILL ECHO is still handled as a negotiation
  // and refused with DONT.
  const Bytes others = {0xFF, 0xFA, 0x18, 0x01, 0xFF, 0xF0,              // another option
                        0xFF, 0xFA, 0x2C, 0x07, 0x80, 0xFF, 0xF0,        // a client code
                        0xFF, 0xFA, 0x2C, 0x6B, 0x80, 0xFF, 0xFB, 0x01,  // unterminated, then WILL ECHO
                        0x42};
  Decoded rest;
  EXPECT_EQ(Feed(codec, others, &rest), (Bytes{0x42}));
  EXPECT_FALSE(rest.modemState.has_value());
  EXPECT_EQ(rest.replies, (Bytes{0xFF, 0xFE, 0x01}));
}

TEST(Rfc2217Codec, SignatureRequestIsAnsweredOnce) {
  ClientCodec codec = OpenedCodec();
  Decoded decoded;
  Feed(codec, {0xFF, 0xFA, 0x2C, 0x64, 0xFF, 0xF0}, &decoded);
  EXPECT_EQ(decoded.replies, (Bytes{0xFF, 0xFA, 0x2C, 0x00, 'T', 'O', 'R', 'V', 'I', 'K', 0xFF, 0xF0}));
  Decoded again;
  // The codec remembers across Decode calls that it has answered, while each request is still
  // listed among the acknowledgements.
  Feed(codec, {0xFF, 0xFA, 0x2C, 0x64, 0xFF, 0xF0, 0xFF, 0xFA, 0x2C, 0x64, 0xFF, 0xF0}, &again);
  EXPECT_EQ(again.replies, Bytes{});
  EXPECT_EQ(again.acknowledgements.size(), 2u);  // still seen
}

// Requests take effect strictly in byte order. Handling the blocks only after all the negotiations
// would put the signature last in the first row and silence it in the second.
TEST(Rfc2217Codec, ASubnegotiationIsTakenInItsPlaceAmongTheNegotiations) {
  const Bytes signature = {0xFF, 0xFA, 0x2C, 0x00, 'T', 'O', 'R', 'V', 'I', 'K', 0xFF, 0xF0};
  const struct {
    const char* what;
    Bytes in;
    Bytes replies;
  } cases[] = {
      {"answers in the order of the requests",
       {0xFF, 0xFD, 0x05, 0xFF, 0xFA, 0x2C, 0x64, 0xFF, 0xF0, 0xFF, 0xFD, 0x06},
       {0xFF, 0xFC, 0x05, 0xFF, 0xFA, 0x2C, 0x00, 'T', 'O', 'R', 'V', 'I', 'K', 0xFF, 0xF0, 0xFF, 0xFC, 0x06}},
      {"a refusal of the option after the request does not silence it",
       {0xFF, 0xFA, 0x2C, 0x64, 0xFF, 0xF0, 0xFF, 0xFE, 0x2C},
       signature},
      {"a request after the refusal is not answered", {0xFF, 0xFE, 0x2C, 0xFF, 0xFA, 0x2C, 0x64, 0xFF, 0xF0}, {}},
  };
  for (const auto& c : cases) {
    // Whole, and cut after every byte: the same answers.
    ClientCodec whole = OpenedCodec();
    Decoded once;
    whole.Decode(c.in, once);
    EXPECT_EQ(once.replies, c.replies) << c.what;
    ClientCodec pieces = OpenedCodec();
    Decoded cut;
    // All pieces go into one Decoded, so the replies add up in order; a cut inside an escape or a
    // block must be bridged by state held in the codec.
    for (std::uint8_t byte : c.in) pieces.Decode(Bytes{byte}, cut);
    EXPECT_EQ(cut.replies, c.replies) << c.what;
  }
}

TEST(Rfc2217Codec, ARefusedComPortOptionStopsTheCommands) {
  ClientCodec codec = OpenedCodec();
  // After DONT COM-PORT-OPTION the two encoders below write nothing, so a caller finds an empty
  // buffer.
  Feed(codec, {0xFF, 0xFE, 0x2C});
  EXPECT_TRUE(codec.ComPortRefused());
  Bytes out;
  codec.EncodeSetLine(2400, out);
  codec.EncodeSetDtr(false, out);
  EXPECT_TRUE(out.empty());
}

TEST(Rfc2217Codec, NvtCarriageReturnAfterBinaryIsRefused) {
  ClientCodec codec = OpenedCodec();
  Feed(codec, {0xFF, 0xFE, 0x00, 0xFF, 0xFC, 0x00});  // DONT BINARY, WONT BINARY
  Bytes out;
  for (std::uint8_t byte : Bytes{0x0D, 0x0A, 0x0D}) codec.EncodeData(byte, out);
  // Outside binary each 0x0D is sent with a 0x00 after it, even when 0x0A comes next, because
  // EncodeData sees one byte at a time.
  EXPECT_EQ(out, (Bytes{0x0D, 0x00, 0x0A, 0x0D, 0x00}));
  // On the way in only a 0x00 straight after 0x0D is removed; 0x0D 0x0A stays, and so does the
  // last 0x00, which follows 0x0A.
  EXPECT_EQ(Feed(codec, {0x41, 0x0D, 0x00, 0x0D, 0x0A, 0x00}), (Bytes{0x41, 0x0D, 0x0D, 0x0A, 0x00}));
}

}  // namespace
}  // namespace torvik::rfc2217
