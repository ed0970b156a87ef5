// The compiler's line transform: tilde notation in, screen-file bytes out.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

#include "notation/compile_line.h"
#include "support/escaped_bytes.h"

namespace torvik {
namespace {

// Checks CompileLine in three ways: a table of lines with their exact output, full-length lines
// near 255 bytes, and generated lines tested only for their size. In the table test each line goes
// in through a PString and the result is compared byte for byte with the expected string. A
// failing case is printed with its bytes escaped, so control bytes can be read.
struct Case {
  std::string line;
  std::string compiled;
  friend void PrintTo(const Case& c, std::ostream* out) { *out << '"' << EscapedBytes(c.line) << '"'; }
};

class CompileLineTest : public ::testing::TestWithParam<Case> {};

TEST_P(CompileLineTest, GivesTheScreenBytes) {
  EXPECT_EQ(CompileLine(PString(GetParam().line)).str(), GetParam().compiled);
}

using namespace std::string_literals;

// The s suffix keeps a trailing zero byte, which a plain literal would lose on its way into
// std::string. Numbers keep their low byte: 300 - 256 = 44, which is 2Ch, and 256 gives 0. Text
// that is no number gives colour 0.
INSTANTIATE_TEST_SUITE_P(Notation, CompileLineTest,
                         ::testing::Values(Case{"Hello ~14~World",
                                                "Hello \x01\x0E"
                                                "World"},
                                           Case{"~14 blink~", "\x01\x0E"}, Case{"~ 14~", "\x01\x00"s},
                                           Case{"~x~", "\x01\x00"s}, Case{"~-3~", "\x01\x00"s},
                                           Case{"~300~", "\x01\x2C"}, Case{"~256~", "\x01\x00"s},
                                           Case{"~4294967297~", "\x01\x01"},  // the number wraps modulo 2^32 first
                                           Case{"a~~b", "a~b"}, Case{"~~~~", "~~"},
                                           Case{"a~b", "a\x01\x00"s},  // "b" is read as a colour number
                                           Case{"abc~", "abc"}, Case{"~", ""}, Case{"", ""},
                                           Case{"x~12y~z",
                                                "x\x01\x0C"
                                                "z"},
                                           Case{"abc~14 more", "abc\x01\x0E"}, Case{"\x01\x02 kept", "\x01\x02 kept"},
                                           Case{"~1~~2~", "\x01\x01\x01\x02"},
                                           Case{"~15~\xB0\xB1\xB2~0~", "\x01\x0F\xB0\xB1\xB2\x01\x00"s}));

TEST(CompileLine, AFullLineEndsWithTheCursorPastTheLastByte) {
  std::string line(254, 'a');
  EXPECT_EQ(CompileLine(PString(line + "~")).str(), line);
  EXPECT_EQ(CompileLine(PString(std::string(255, 'b'))).str(), std::string(255, 'b'));
  // 250 letters and five bytes of notation make 255 bytes in and 252 out, with 200 written as C8h.
  EXPECT_EQ(CompileLine(PString(std::string(250, 'c') + "~200~")).str(), std::string(250, 'c') + "\x01\xC8");
}

// The seed is fixed, so every run tries the same 2000 lines, from 0 to 255 bytes long.
TEST(CompileLine, IsNeverLongerThanItsLine) {
  const char alphabet[] = {'~', '~', '1', '4', 'a', ' ', '\x01'};
  std::uint32_t seed = 12345;
  for (int round = 0; round < 2000; ++round) {
    std::string line;
    std::size_t length = seed % 256;
    for (std::size_t i = 0; i < length; ++i) {
      seed = seed * 1103515245u + 12345u;
      // Takes the upper bits, since the low bits of such a generator repeat after short periods.
      line += alphabet[(seed >> 16) % sizeof alphabet];
    }
    // Steps once more outside the inner loop: after a length of 0 the seed would otherwise stay
    // put and every later line would be empty.
    seed = seed * 1103515245u + 12345u;
    PString source(line);
    EXPECT_LE(CompileLine(source).size(), source.size()) << line;
  }
}

}  // namespace
}  // namespace torvik
