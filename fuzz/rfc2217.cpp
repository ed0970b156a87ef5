// The RFC 2217 client's decoder on what a server sends: the same data,
// answers, acknowledgements and last modem state however the bytes are cut
// up, and answers in proportion to what was asked.
//
// Input: the longest piece to cut, then the server's bytes.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "chunks.h"
#include "fuzz_support.h"
#include "platform/serial/rfc2217_codec.h"

namespace {

namespace rfc2217 = torvik::rfc2217;
namespace telnet = torvik::telnet;

// The answers as messages, negotiations (IAC verb option) apart from
// subnegotiations (IAC SB ... IAC SE). Each kind keeps its order; between the
// kinds the order follows the pieces the input came in, which is harmless.
struct Answers {
  std::vector<std::vector<std::uint8_t>> negotiations;
  std::vector<std::vector<std::uint8_t>> subnegotiations;
};

Answers Split(const std::vector<std::uint8_t>& replies) {
  Answers answers;
  std::size_t at = 0;
  while (at < replies.size()) {
    FUZZ_CHECK(replies[at] == telnet::kIac && at + 2 < replies.size());
    if (replies[at + 1] != telnet::kSb) {
      answers.negotiations.emplace_back(replies.begin() + at, replies.begin() + at + 3);
      at += 3;
      continue;
    }
    std::size_t end = at + 2;
    while (end + 1 < replies.size() && !(replies[end] == telnet::kIac && replies[end + 1] == telnet::kSe)) {
      end += replies[end] == telnet::kIac ? 2 : 1;
    }
    FUZZ_CHECK(end + 1 < replies.size());
    answers.subnegotiations.emplace_back(replies.begin() + at, replies.begin() + end + 2);
    at = end + 2;
  }
  return answers;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::size_t longest = 1 + data[0] % 16;
  const std::span<const std::uint8_t> stream(data + 1, size - 1);

  // Both open as the line does: the client's requests go out first.
  std::vector<std::uint8_t> opening;
  rfc2217::ClientCodec whole;
  whole.Open(opening);
  rfc2217::Decoded once;
  whole.Decode(stream, once);

  rfc2217::ClientCodec pieces;
  pieces.Open(opening);
  rfc2217::Decoded cut;
  std::optional<std::uint8_t> lastState;
  for (std::span<const std::uint8_t> chunk : torvik::fuzz::Chunks(stream, longest)) {
    pieces.Decode(chunk, cut);
    if (cut.modemState) lastState = cut.modemState;
    cut.modemState.reset();
  }

  FUZZ_CHECK(once.data == cut.data);
  const Answers onceAnswers = Split(once.replies);
  const Answers cutAnswers = Split(cut.replies);
  FUZZ_CHECK(onceAnswers.negotiations == cutAnswers.negotiations);
  FUZZ_CHECK(onceAnswers.subnegotiations == cutAnswers.subnegotiations);
  FUZZ_CHECK(once.replies == cut.replies);  // each answer in its place, however the bytes are cut
  FUZZ_CHECK(once.modemState == lastState);
  FUZZ_CHECK(once.acknowledgements.size() == cut.acknowledgements.size());
  for (std::size_t i = 0; i < once.acknowledgements.size(); ++i) {
    FUZZ_CHECK(once.acknowledgements[i].command == cut.acknowledgements[i].command);
    FUZZ_CHECK(once.acknowledgements[i].value == cut.acknowledgements[i].value);
  }
  FUZZ_CHECK(whole.ComPortRefused() == pieces.ComPortRefused());
  FUZZ_CHECK(once.data.size() <= stream.size());
  // The longest answer, the signature, is 12 bytes for a request of 6.
  FUZZ_CHECK(once.replies.size() <= 2 * stream.size());
  return 0;
}
