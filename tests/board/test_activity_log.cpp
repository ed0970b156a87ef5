// The activity log's line format and its appending.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <thread>

#include "board/activity_log.h"
#include "fakes/file_size_limit.h"
#include "support/dates.h"
#include "temp_tree.h"

namespace torvik {
namespace {

using testing::TempTree;

// "+ DD NNN HH:MM:SS TRK  <text>" and CR LF.
const std::string kStamp =
    R"(\+ [0-3][0-9] (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [0-2][0-9]:[0-5][0-9]:[0-5][0-9] TRK  )";

// The whole line is compared, so the two-digit day, the missing year and the two blanks after TRK
// are all fixed. An empty text still gets its stamp and CR LF, and the byte E1 passes through
// unchanged.
TEST(ActivityLog, LineFormatToTheByte) {
  EXPECT_EQ(FormatLogLine(JulianDay(3, 5, 1996), TimeToSeconds(9, 7, 3), "Accepted number."),
            "+ 05 Mar 09:07:03 TRK  Accepted number.\r\n");
  EXPECT_EQ(FormatLogLine(JulianDay(9, 30, 2026), TimeToSeconds(23, 59, 59), ""), "+ 30 Sep 23:59:59 TRK  \r\n");
  EXPECT_EQ(FormatLogLine(JulianDay(12, 1, 2026), 0, "Open TORVIK v1.0\xE1, A (Priv 10)"),
            "+ 01 Dec 00:00:00 TRK  Open TORVIK v1.0\xE1, A (Priv 10)\r\n");
}

// The text is a string as every other: its first 255 characters.
TEST(ActivityLog, TheTextIsCutAt255Characters) {
  // "Response: " takes 10 of the 255 characters, which leaves room for 245 of the 300 R's. The
  // stamp and the CR LF are not counted in the limit.
  const std::string response = "Response: " + std::string(300, 'R');
  EXPECT_EQ(FormatLogLine(JulianDay(3, 5, 1996), 0, response),
            "+ 05 Mar 00:00:00 TRK  Response: " + std::string(245, 'R') + "\r\n");
}

// On a full disk a line goes in whole or not at all; the next one that fits
// starts a line of its own.
TEST(ActivityLog, ALineThatDoesNotFitLeavesNoPartOfItself) {
  TempTree tree;
  const std::string first = FormatLogLine(JulianDay(12, 26, 2026), 0, "Open TORVIK v1.0\xE1, Pat Caller (Priv 10)");
  tree.Write("TORVIK.LOG", first);
  ActivityLog log;
  ASSERT_TRUE(log.Open(tree.Path("TORVIK.LOG")));
  {
    // Leaves room for 30 bytes after the first line, less than either line below needs, so even a
    // part of one would show in the size compared afterwards. The limit has to end with this
    // block, or the last line could not be written.
    testing::FileSizeLimit limit(first.size() + 30);
    log.Line("Number translated: 1-613-555-1234");  // 57 bytes
    log.Line("Hang up.");                           // 32 bytes
  }
  const std::string text = tree.Read("TORVIK.LOG");
  EXPECT_EQ(text.substr(0, first.size()), first);
  EXPECT_EQ(text.size(), first.size()) << text;
  log.Line("Carrier lost.");
  // The match must cover all that follows the first line, so a leftover fragment ahead of the new
  // stamp would fail it.
  EXPECT_TRUE(
      std::regex_match(tree.Read("TORVIK.LOG").substr(first.size()), std::regex(kStamp + "Carrier lost\\.\r\n")));
}

// Control characters in the text become question marks, one for one. CR LF gives two of them, so
// whatever a name holds stays inside the line that carries it.
TEST(ActivityLog, ANameCannotForgeALineNorReachTheTerminal) {
  const std::int32_t day = JulianDay(3, 5, 1996);
  const std::int32_t time = TimeToSeconds(9, 7, 3);
  EXPECT_EQ(
      FormatLogLine(day, time, "Open TORVIK v1.0\xE1, Pat\r\n+ 01 Jan 00:00:00 TRK  Verification passed. (Priv 10)"),
      "+ 05 Mar 09:07:03 TRK  Open TORVIK v1.0\xE1, Pat??+ 01 Jan 00:00:00 TRK  Verification passed. (Priv 10)\r\n");
  // ESC and BEL are replaced in the same way, while the printable characters between them stay as
  // plain text.
  EXPECT_EQ(FormatLogLine(day, time, "Duplicate phone number (\x1B]52;c;cm0gLXJmIH4=\x07)."),
            "+ 05 Mar 09:07:03 TRK  Duplicate phone number (?]52;c;cm0gLXJmIH4=?).\r\n");
}

// The second log opens a file that already exists and must add to it rather than start it afresh.
TEST(ActivityLog, CreatesThenAppendsCallsSeparatedByAnEmptyLine) {
  TempTree tree;
  std::string name = tree.Path("TORVIK.LOG");
  {
    ActivityLog log;
    ASSERT_TRUE(log.Open(name));
    log.Line("Open first");
    log.Line("Carrier lost.");
    log.Close("Close first");
    EXPECT_FALSE(log.IsOpen());
  }
  {
    ActivityLog log;
    ASSERT_TRUE(log.Open(name));
    log.Line("Open second");
    log.Close("Close second");
  }
  // Close writes its own line and then an empty one, hence the doubled CR LF after each call. The
  // pattern spans the whole file, so nothing else may be in it.
  const std::regex whole("^" + kStamp + "Open first\r\n" + kStamp + "Carrier lost\\.\r\n" + kStamp +
                         "Close first\r\n\r\n" + kStamp + "Open second\r\n" + kStamp + "Close second\r\n\r\n$");
  std::string text = tree.Read("TORVIK.LOG");
  EXPECT_TRUE(std::regex_match(text, whole)) << text;
}

TEST(ActivityLog, KeepsWhatWasThereAndFailsWhereNothingCanBeCreated) {
  TempTree tree;
  tree.Write("old.log", "earlier\r\n");
  ActivityLog log;
  ASSERT_TRUE(log.Open(tree.Path("OLD.LOG")));  // found whatever its case
  log.Line("x");
  log.Close("y");
  // The old line is seven letters with CR LF, nine bytes in all.
  EXPECT_EQ(tree.Read("old.log").substr(0, 9), "earlier\r\n");

  ActivityLog nowhere;
  // Open reports failure both for a missing directory on the way and for a directory standing
  // under the log's own name.
  EXPECT_FALSE(nowhere.Open(tree.Path("nodir/TORVIK.LOG")));
  EXPECT_FALSE(nowhere.Open(tree.MakeDirectory("adir")));
  nowhere.Line("dropped");  // a log that never opened takes lines silently
  nowhere.Close("dropped");
}

// Each thread opens the file through an ActivityLog of its own, so the two share no object that
// could keep their lines apart.
TEST(ActivityLog, NodesSharingALogNeverMixWithinALine) {
  TempTree tree;
  const std::string name = tree.Path("TORVIK.LOG");
  constexpr int kLines = 300;
  auto node = [&](std::string text) {
    ActivityLog log;
    ASSERT_TRUE(log.Open(name));
    for (int i = 0; i < kLines; ++i) log.Line(text);
    log.Close("Close " + text);
  };
  std::thread one(node, std::string(120, 'a'));
  std::thread two(node, std::string(120, 'b'));
  one.join();
  two.join();
  // A run of 120 equal letters is required, so one letter from the other thread inside a line
  // breaks the match.
  const std::regex line(kStamp + "(Close )?(a{120}|b{120})");
  std::string text = tree.Read("TORVIK.LOG");
  int lines = 0;
  for (std::size_t at = 0; at < text.size(); ++lines) {
    std::size_t end = text.find("\r\n", at);
    // Text left at the end without its CR LF fails here.
    ASSERT_NE(end, std::string::npos);
    std::string one_line = text.substr(at, end - at);
    EXPECT_TRUE(one_line.empty() || std::regex_match(one_line, line)) << one_line;
    at = end + 2;
  }
  // Each thread leaves 300 lines, a closing line and an empty one: 302, or 604 for both. A lost or
  // overwritten line would change the sum.
  EXPECT_EQ(lines, 2 * (kLines + 2));
}

}  // namespace
}  // namespace torvik
