// Bytes written as printable ASCII and read back.
#include <gtest/gtest.h>

#include "support/escaped_text.h"

namespace torvik {
namespace {

TEST(EscapedText, UnprintableBytesAndTheBackslashAreWrittenOutAndReadBack) {
  struct Case {
    std::string bytes;
    std::string text;
  };
  const Case cases[] = {{"Pat Caller", "Pat Caller"},
                        {"J\x94rg", "J\\x94rg"},
                        {std::string("\x1b[2J\0\x7f", 6), "\\x1B[2J\\x00\\x7F"},
                        {"C:\\MAX\\", "C:\\\\MAX\\\\"},
                        {"", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(EscapeText(c.bytes), c.text);
    EXPECT_EQ(UnescapeText(c.text), c.bytes);
  }
  EXPECT_EQ(UnescapeText("\\xff\\x0a"), "\xff\n") << "either case of hex digit";
  for (const char* bad : {"\\", "\\x4", "\\xZZ", "\\n", "a\\x1"}) EXPECT_EQ(UnescapeText(bad), std::nullopt) << bad;
}

// Only shown, never read back: the backslash of a DOS path stays single.
TEST(EscapedText, VisibleTextShowsEveryByteThatIsNotPrintableAscii) {
  EXPECT_EQ(VisibleText("\xEF\xBB\xBFLOCAL_AREA"), "\\xEF\\xBB\\xBFLOCAL_AREA");
  EXPECT_EQ(VisibleText("1-416-\xC2\xA0"), "1-416-\\xC2\\xA0");
  EXPECT_EQ(VisibleText(std::string("C:\\MAX\\\x1b\0", 9)), "C:\\MAX\\\\x1B\\x00");
  EXPECT_EQ(VisibleText(""), "");
}

}  // namespace
}  // namespace torvik
