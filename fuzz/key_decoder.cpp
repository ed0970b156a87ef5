// The key decoder on what a terminal sends: the same keys whether the bytes
// come one by one or all at once at the same moment; every key without a
// character code is 0 and a scan code the PC has; an Esc held back is
// settled once its wait is over.
//
// Input: the character set, then runs of (milliseconds since the last run,
// length, bytes).
#include <cstdint>
#include <set>
#include <string>

#include "fuzz_support.h"
#include "platform/console/key_decoder.h"

namespace {

bool KnownScanCode(std::uint8_t code) {
  static const std::set<std::uint8_t> codes = [] {
    std::set<std::uint8_t> made{torvik::kScanCtrlAt, torvik::kScanShiftTab, torvik::kScanHome,   torvik::kScanUp,
                                torvik::kScanPageUp, torvik::kScanLeft,     torvik::kScanRight,  torvik::kScanEnd,
                                torvik::kScanDown,   torvik::kScanPageDown, torvik::kScanInsert, torvik::kScanDelete,
                                torvik::kScanF11,    torvik::kScanF12};
    for (std::uint8_t f = torvik::kScanF1; f <= torvik::kScanF10; ++f) made.insert(f);
    return made;
  }();
  return codes.count(code) != 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const bool utf8 = (data[0] & 1) != 0;
  torvik::KeyDecoder together(utf8);
  torvik::KeyDecoder oneByOne(utf8);
  std::string keys;
  std::string keysOneByOne;
  std::int64_t now = 0;
  std::size_t at = 1;
  while (at + 2 <= size) {
    now += data[at];
    std::size_t length = data[at + 1];
    at += 2;
    if (length > size - at) length = size - at;
    const std::string_view bytes = torvik::fuzz::AsText(data + at, length);
    at += length;
    together.Expire(now, keys);
    together.Feed(bytes, now, keys);
    oneByOne.Expire(now, keysOneByOne);
    for (char c : bytes) oneByOne.Feed(std::string_view(&c, 1), now, keysOneByOne);
    FUZZ_CHECK(keys == keysOneByOne);
    FUZZ_CHECK(together.Waiting() == oneByOne.Waiting());
    if (together.Waiting()) FUZZ_CHECK(together.Deadline() > now);
  }
  together.Expire(now + torvik::kEscapeWaitMilliseconds, keys);
  FUZZ_CHECK(!together.Waiting());

  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (keys[i] != static_cast<char>(torvik::kExtendedKey)) continue;
    FUZZ_CHECK(i + 1 < keys.size());
    FUZZ_CHECK(KnownScanCode(static_cast<std::uint8_t>(keys[++i])));
  }
  return 0;
}
