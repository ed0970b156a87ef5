// Switch parsing and port/speed settling, as the board passes them.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "board/command_line.h"

namespace torvik {
namespace {

// Checks how command-line switches become the settled port, speed, keep-line value, node and
// config file name, and how a bad parameter is reported. Each table row pairs a parameter list
// with the line settings it must give, and one parameterized test parses the row and compares
// field by field. Two further tests cover lists that must be refused: the first offending
// parameter comes back as typed, and its index then goes to the hint function, which looks for a
// value split from its switch.
struct SwitchCase {
  std::vector<std::string> parameters;
  // Zero-based, so -P2 gives 1; 255 stands for the local console, and every row with 255 also
  // expects speed 0.
  std::uint16_t port;
  // Needs 32 bits: 115200 cut to 16 would come out as 49664.
  std::uint32_t speed;
  std::uint16_t keepLine;
  // Eight bits, so -N300 wraps to 300 - 256 = 44.
  std::uint8_t node;
  // nullopt means no -C was given, while an empty string means -C stood alone; the test tells the
  // two apart.
  std::optional<std::string> config;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// SwitchCase; without it a failing row would print as raw bytes.
void PrintTo(const SwitchCase& c, std::ostream* out) {
  *out << "[";
  for (const std::string& p : c.parameters) *out << " " << p;
  *out << " ]";
}

class CommandLineTable : public ::testing::TestWithParam<SwitchCase> {};

TEST_P(CommandLineTable, SettlesAsTheBoardExpects) {
  const SwitchCase& c = GetParam();
  CommandLineResult result = ParseCommandLine(c.parameters);
  ASSERT_FALSE(result.invalidParameter.has_value());
  EXPECT_EQ(result.line.port, c.port);
  EXPECT_EQ(result.line.speed, c.speed);
  EXPECT_EQ(result.line.keepLine, c.keepLine);
  EXPECT_EQ(result.line.node, c.node);
  if (c.config) {
    // Fatal on purpose: the next line dereferences the optional.
    ASSERT_TRUE(result.line.configFileName.has_value());
    EXPECT_EQ(result.line.configFileName->str(), *c.config);
  } else {
    EXPECT_FALSE(result.line.configFileName.has_value());
  }
}

// Rows are positional: parameters, port, speed, keepLine, node, config. For -P65537 the number
// wraps to 1 in 16 bits, which is port 0 counted from zero.
INSTANTIATE_TEST_SUITE_P(
    Switches, CommandLineTable,
    ::testing::Values(SwitchCase{{}, 255, 0, 0, 0, std::nullopt},                         // local console
                      SwitchCase{{"-P1"}, 255, 0, 0, 0, std::nullopt},                    // no speed
                      SwitchCase{{"-P1", "-B0"}, 255, 0, 0, 0, std::nullopt},             // speed 0
                      SwitchCase{{"-B2400"}, 255, 0, 0, 0, std::nullopt},                 // no port
                      SwitchCase{{"-P0", "-B2400"}, 255, 0, 0, 0, std::nullopt},          // port 0
                      SwitchCase{{"-P255", "-B2400"}, 255, 0, 0, 0, std::nullopt},        // port 255
                      SwitchCase{{"-P2", "-B1"}, 1, 1, 0, 0, std::nullopt},               // second serial port
                      SwitchCase{{"-p2", "-b38400"}, 1, 38400, 0, 0, std::nullopt},       // lower case
                      SwitchCase{{"-P1", "-B115200"}, 0, 115200, 0, 0, std::nullopt},     // rate kept in 32 bits
                      SwitchCase{{"-P1", "-B2400"}, 0, 2400, 0, 0, std::nullopt},         // not the 8-bit 96
                      SwitchCase{{"-P65537", "-B300"}, 0, 300, 0, 0, std::nullopt},       // port kept in 16 bits
                      SwitchCase{{"-P1", "-P3", "-B9600"}, 2, 9600, 0, 0, std::nullopt},  // last value wins
                      SwitchCase{{"-Pabc", "-B9600"}, 255, 0, 0, 0, std::nullopt},        // non-numeric is 0
                      SwitchCase{{"-S1"}, 255, 0, 1, 0, std::nullopt},
                      SwitchCase{{"-S65536"}, 255, 0, 0, 0, std::nullopt},  // 16 bits
                      SwitchCase{{"-N"}, 255, 0, 0, 0, std::nullopt},       // -N alone is 0
                      SwitchCase{{"-N10"}, 255, 0, 0, 10, std::nullopt},
                      SwitchCase{{"-N300"}, 255, 0, 0, 44, std::nullopt},  // 8 bits
                      SwitchCase{{"-Cmy.cfg"}, 255, 0, 0, 0, std::string("MY.CFG")},
                      SwitchCase{{"-c/tmp/x/other.cfg"}, 255, 0, 0, 0, std::string("/TMP/X/OTHER.CFG")},
                      SwitchCase{{"-C"}, 255, 0, 0, 0, std::string("")}));

TEST(CommandLine, UnknownParameterIsReportedAsTyped) {
  const std::vector<std::vector<std::string>> cases = {{"-X"}, {"P2"}, {"-"}, {"x"}, {""}, {"-P1", "-xyz", "-B2400"},
                                                       {"/P1"}};
  // Entry i answers cases[i], and the loop is bounded by cases alone, so both lists must grow
  // together. In the sixth, -xyz is reported although valid switches stand on both sides of it.
  const std::vector<std::string> expected = {"-X", "P2", "-", "x", "", "-xyz", "/P1"};
  for (std::size_t i = 0; i < cases.size(); ++i) {
    CommandLineResult result = ParseCommandLine(cases[i]);
    ASSERT_TRUE(result.invalidParameter.has_value()) << i;
    EXPECT_EQ(*result.invalidParameter, expected[i]);
  }
  // The second dash belongs to the parameter itself, which is quoted unchanged after the
  // separator.
  EXPECT_EQ(InvalidParameterMessage("-xyz"), "Invalid parameter - -xyz");
}

// A value typed apart from its switch is the slip worth a word; any other
// invalid parameter gets none.
TEST(CommandLine, AValueTypedApartFromItsSwitchGetsAHint) {
  const struct {
    std::vector<std::string> parameters;
    // Zero-based position in parameters: for -P1 -b 2400 it is 2, the stray value, and the hint
    // joins it to the word before, keeping the case as typed.
    std::size_t invalidIndex;
    std::string hint;
  } cases[] = {
      {{"-P", "1"}, 1, "A switch takes its value in the same word: -P1, not -P 1."},
      {{"-P1", "-b", "2400"}, 2, "A switch takes its value in the same word: -b2400, not -b 2400."},
      {{"-C", "/srv/max/torvik.cfg"},
       1,
       "A switch takes its value in the same word: -C/srv/max/torvik.cfg, not -C /srv/max/torvik.cfg."},
      {{"-N", "1"}, 1, "A switch takes its value in the same word: -N1, not -N 1."},
      {{"-S", "1"}, 1, "A switch takes its value in the same word: -S1, not -S 1."},
      {{"-X"}, 0, ""},        // nothing before it
      {{"-P1", "1"}, 1, ""},  // the switch before it had its value
      {{"-X", "1"}, 0, ""},   // the first invalid one is no value
      {{"-Q", "1"}, 0, ""},   // no switch of ours
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.parameters.back());
    const CommandLineResult result = ParseCommandLine(c.parameters);
    ASSERT_TRUE(result.invalidParameter.has_value());
    EXPECT_EQ(result.invalidIndex, c.invalidIndex);
    // The index comes from the parse just made, so this also checks that the two functions agree
    // on what it counts; an empty hint means there is nothing to suggest.
    EXPECT_EQ(SeparatedValueHint(c.parameters, result.invalidIndex), c.hint);
  }
}

}  // namespace
}  // namespace torvik
