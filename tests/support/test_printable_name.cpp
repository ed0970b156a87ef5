// File names shown on the sysop's terminal never carry a control sequence.
#include <gtest/gtest.h>

#include <string>

#include "support/printable_name.h"

namespace torvik {
namespace {

using namespace std::string_literals;

TEST(PrintableName, KeepsPrintableTextAndMasksControls) {
  struct Case {
    std::string name;
    std::string shown;
  };
  for (const Case& c : {
           Case{"C:\\SCREENS\\A.TXT", "C:\\SCREENS\\A.TXT"},
           Case{"~tilde~ & spaces.txt", "~tilde~ & spaces.txt"},
           Case{"\x1B[2Jevil.txt", "?[2Jevil.txt"},
           Case{"bell\x07\x08\x7F.txt", "bell???.txt"},
           Case{"cr\r\nlf", "cr??lf"},
           Case{"nul\0x"s, "nul?x"},
           Case{"caf\xC3\xA9.txt", "caf\xC3\xA9.txt"},  // well-formed UTF-8 passes
           Case{"\xE2\x94\x80\xF0\x9F\x98\x80", "\xE2\x94\x80\xF0\x9F\x98\x80"},
           Case{"\xC2\x9B"
                "31m",
                "??31m"},  // C1 CSI in UTF-8
           Case{"\x9B"
                "31m",
                "?31m"},  // C1 CSI as one byte
           Case{"cp437 \x82\xB0", "cp437 ??"},
           Case{"\xC0\xAF overlong", "?? overlong"},
           Case{"\xED\xA0\x80 surrogate", "??? surrogate"},
           Case{"cut \xE2\x94", "cut ??"},
       }) {
    EXPECT_EQ(PrintableName(c.name), c.shown) << c.name;
  }
}

}  // namespace
}  // namespace torvik
