// Control bytes of outside text masked for storing.
#include <gtest/gtest.h>

#include <string>

#include "support/outside_text.h"

namespace torvik {
namespace {

// Checks that control bytes are overwritten with question marks in place while other bytes pass
// unchanged. The helper takes its text by value, so the masking works on a copy and the caller's
// input stays for the failure message.
std::string Masked(std::string text) {
  MaskControlBytes(text);
  return text;
}

TEST(OutsideText, EveryControlByteAndOnlyThoseBecomeAQuestionMark) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"Pat Caller", "Pat Caller"},
      {"Pat\r\n+ 01 Jan 00:00:00 TRK  Forged", "Pat??+ 01 Jan 00:00:00 TRK  Forged"},
      {"\x1B]52;c;ZWNobw==\x07", "?]52;c;ZWNobw==?"},
      {std::string("a\0b", 3), "a?b"},
      {"\x1F\x20\x7E\x7F", "? ~?"},
      {"J\x81rgen \x9B\xC4\xFF", "J\x81rgen \x9B\xC4\xFF"},  // code page 437 letters and lines stay
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Masked(c.in), c.out) << c.in;
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  std::string masked = Masked(all);
  // Index b still names the byte that began as b, because masking keeps the length and the order.
  for (int b = 0; b < 256; ++b) {
    bool control = b < 0x20 || b == 0x7F;
    EXPECT_EQ(masked[b], control ? '?' : static_cast<char>(b)) << b;
  }
}

}  // namespace
}  // namespace torvik
