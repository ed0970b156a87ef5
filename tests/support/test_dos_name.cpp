// Splitting a DOS name into directory, name and extension, with the short-name cuts.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "support/dos_name.h"
#include "support/escaped_bytes.h"

namespace torvik {
namespace {

// Checks how a file name is cut into directory, name and extension, and how the parts are put
// together again. Each Case becomes its own test run: the name is split once, the three parts are
// compared, and the same parts are then joined with a default extension, so the join is checked on
// what the split returned.
struct Case {
  std::string fileName;
  std::string directory;
  std::string name;
  std::string extension;
  std::string withScr;  // JoinDosName with ".SCR" as the default
  // GoogleTest calls this to show the parameter when a row fails; without it the report would fall
  // back on a raw dump of the struct.
  friend void PrintTo(const Case& c, std::ostream* out) { *out << '"' << EscapedBytes(c.fileName) << '"'; }
};

class DosNameTest : public ::testing::TestWithParam<Case> {};

TEST_P(DosNameTest, SplitsAndJoins) {
  const Case& c = GetParam();
  DosName parts = SplitDosName(PString(c.fileName));
  EXPECT_EQ(parts.directory.str(), c.directory);
  EXPECT_EQ(parts.name.str(), c.name);
  EXPECT_EQ(parts.extension.str(), c.extension);
  EXPECT_EQ(JoinDosName(parts, ".SCR").str(), c.withScr);
}

// 74 bytes in all. The row using it expects the first 67, so the closing backslash is lost and the
// X follows the last D directly.
const std::string kLongDirectory = "C:\\" + std::string(70, 'D') + "\\";

// The extension starts at the first dot after the directory and keeps four bytes, dot included:
// "archive.tar.gz" gives ".tar". A lone dot counts as an extension, so "DEMO." gets no default.
INSTANTIATE_TEST_SUITE_P(
    Names, DosNameTest,
    ::testing::Values(
        Case{"DEMO", "", "DEMO", "", "DEMO.SCR"}, Case{"DEMO.TXT", "", "DEMO", ".TXT", "DEMO.TXT"},
        Case{"DEMO.", "", "DEMO", ".", "DEMO."},
        Case{"C:\\MY.DIR\\INTRO", "C:\\MY.DIR\\", "INTRO", "", "C:\\MY.DIR\\INTRO.SCR"},
        Case{"C:\\MY.DIR\\*", "C:\\MY.DIR\\", "*", "", "C:\\MY.DIR\\*.SCR"},
        Case{"VERYLONGNAME", "", "VERYLONG", "", "VERYLONG.SCR"}, Case{"FILE.SCRX", "", "FILE", ".SCR", "FILE.SCR"},
        Case{"C:DEMO.TXT", "C:", "DEMO", ".TXT", "C:DEMO.TXT"},
        Case{"screens/sub/intro.scr", "screens/sub/", "intro", ".scr", "screens/sub/intro.scr"},
        Case{"mixed\\dirs/and\\x", "mixed\\dirs/and\\", "x", "", "mixed\\dirs/and\\x.SCR"},
        Case{"a.b.c", "", "a", ".b.c", "a.b.c"}, Case{"archive.tar.gz", "", "archive", ".tar", "archive.tar"},
        Case{".hidden", "", "", ".hid", ".hid"}, Case{"DIR\\", "DIR\\", "", "", "DIR\\.SCR"},
        Case{"", "", "", "", ".SCR"},
        Case{kLongDirectory + "X", kLongDirectory.substr(0, 67), "X", "", kLongDirectory.substr(0, 67) + "X.SCR"}));

}  // namespace
}  // namespace torvik
