// The lister's line transform: screen-file bytes in, tilde notation out.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "notation/compile_line.h"
#include "notation/list_line.h"
#include "support/escaped_bytes.h"

namespace torvik {
namespace {

using namespace std::string_literals;

struct Case {
  std::string line;
  std::string listed;
  friend void PrintTo(const Case& c, std::ostream* out) { *out << '"' << EscapedBytes(c.line) << '"'; }
};

class ListLineTest : public ::testing::TestWithParam<Case> {};

TEST_P(ListLineTest, GivesTheNotation) { EXPECT_EQ(ListLine(PString(GetParam().line)).str(), GetParam().listed); }

INSTANTIATE_TEST_SUITE_P(Notation, ListLineTest,
                         ::testing::Values(Case{"Hello \x01\x0E"
                                                "World",
                                                "Hello ~14~World"},
                                           Case{"a~b", "a~~b"},  // doubled: one "~" would open a number
                                           Case{"~", "~~"}, Case{"~~14~", "~~~~14~~"},
                                           Case{"100~\x01\x0E verified", "100~~~14~ verified"},
                                           Case{"text\x01\x0E", "text~14~"}, Case{"\x01\x01x", "~1~x"},
                                           Case{"\x01\x0A", "~10~"}, Case{"\x01\x00"s, "~0~"},
                                           Case{"\x01\xFF", "~255~"}, Case{"\x01\x01", "~1~"},
                                           Case{"abc\x01", "abc\x01"},  // no attribute byte left: kept as it is
                                           Case{"\x01", "\x01"}, Case{"\x01\x0E\x01", "~14~\x01"}, Case{"", ""},
                                           Case{"plain \xB0\xDB text", "plain \xB0\xDB text"}));

TEST(ListLine, IsCutAt255Characters) {
  std::string line;
  for (int i = 0; i < 85; ++i) line += "\x01\xFF";
  std::string listed;
  for (int i = 0; i < 85; ++i) listed += "~255~";
  EXPECT_EQ(ListLine(PString(line)).str(), listed.substr(0, 255));
}

TEST(ListLine, ACodeAtTheEndOfAFullLineIsListed) {
  std::string line = std::string(253, 'a') + "\x01\x07";
  EXPECT_EQ(ListLine(PString(line)).str(), (std::string(253, 'a') + "~7~").substr(0, 255));
}

TEST(ListLine, CompilingTheListingGivesTheScreenLineBack) {
  for (std::string line : {"Hello \x01\x0E"
                           "World"s,
                           "\x01\x01x"s, "abc\x01"s, "\x01\x8F!\x01\x07"s, "\x01\x00 zero"s, "\x01"s}) {
    EXPECT_EQ(CompileLine(ListLine(PString(line))).str(), line);
  }
  // Every byte value as a character of the line, as an attribute, and both
  // beside a tilde: the listing of each compiles back to it.
  for (int value = 0; value < 256; ++value) {
    const char b = static_cast<char>(value);
    for (const std::string& line : {"x"s + b + "y", "\x01"s + b + "z", b + "\x01"s + b + "~" + b, "~"s + b + "~"}) {
      ASSERT_EQ(CompileLine(ListLine(PString(line))).str(), line) << EscapedBytes(line);
    }
  }
}

// A tilde is two characters in a listing: at the cut, the second is lost and
// the compiler drops a lone tilde at the end, as it drops any.
TEST(ListLine, ATildeAtTheCutIsListedAsOne) {
  const std::string line = std::string(254, 'a') + "~b";
  EXPECT_EQ(ListLine(PString(line)).str(), std::string(254, 'a') + "~");
}

}  // namespace
}  // namespace torvik
