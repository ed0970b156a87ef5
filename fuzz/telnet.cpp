// The telnet decoder on what a server sends: the same data, answers and
// subnegotiations however the bytes are cut up; answers that are whole
// negotiation commands, never more of them than requests; subnegotiations
// within their bound.
//
// Input: the longest piece to cut, then the server's bytes.
#include <cstdint>
#include <span>

#include "chunks.h"
#include "fuzz_support.h"
#include "platform/serial/telnet_codec.h"

namespace {

namespace telnet = torvik::telnet;

telnet::Codec ClientLike() {
  return telnet::Codec({telnet::kBinary, telnet::kSuppressGoAhead, telnet::kComPortOption},
                       {telnet::kBinary, telnet::kSuppressGoAhead});
}

bool IsVerb(std::uint8_t b) {
  return b == telnet::kWill || b == telnet::kWont || b == telnet::kDo || b == telnet::kDont;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::size_t longest = 1 + data[0] % 16;
  const std::span<const std::uint8_t> stream(data + 1, size - 1);

  telnet::Codec whole = ClientLike();
  telnet::Decoded once;
  whole.Decode(stream, once);

  telnet::Codec pieces = ClientLike();
  telnet::Decoded cut;
  for (std::span<const std::uint8_t> chunk : torvik::fuzz::Chunks(stream, longest)) pieces.Decode(chunk, cut);

  FUZZ_CHECK(once.data == cut.data);
  FUZZ_CHECK(once.replies == cut.replies);
  FUZZ_CHECK(once.subnegotiations.size() == cut.subnegotiations.size());
  for (std::size_t i = 0; i < once.subnegotiations.size(); ++i) {
    FUZZ_CHECK(once.subnegotiations[i].option == cut.subnegotiations[i].option);
    FUZZ_CHECK(once.subnegotiations[i].value == cut.subnegotiations[i].value);
    FUZZ_CHECK(once.subnegotiations[i].value.size() <= telnet::kMaxSubnegotiation);
  }
  for (int option = 0; option < 256; ++option) {
    const auto o = static_cast<std::uint8_t>(option);
    FUZZ_CHECK(whole.LocalEnabled(o) == pieces.LocalEnabled(o));
    FUZZ_CHECK(whole.RemoteEnabled(o) == pieces.RemoteEnabled(o));
  }

  // Every answer is IAC, a verb and an option, one at most per request.
  std::size_t requests = 0;
  for (std::size_t i = 0; i + 2 < stream.size(); ++i) {
    if (stream[i] == telnet::kIac && IsVerb(stream[i + 1])) ++requests;
  }
  FUZZ_CHECK(once.replies.size() % 3 == 0);
  FUZZ_CHECK(once.replies.size() / 3 <= requests);
  for (std::size_t i = 0; i < once.replies.size(); i += 3) {
    FUZZ_CHECK(once.replies[i] == telnet::kIac);
    FUZZ_CHECK(IsVerb(once.replies[i + 1]));
  }
  FUZZ_CHECK(once.data.size() <= stream.size());
  return 0;
}
