// Line reading of the sysop's text files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/text_lines.h"
#include "temp_tree.h"

namespace torvik {
namespace {

std::vector<std::string> LinesOf(const std::string& bytes) {
  testing::TempTree tree;
  TextLineReader reader;
  EXPECT_TRUE(reader.Open(tree.Write("list.cfg", bytes)));
  std::vector<std::string> lines;
  PString line;
  while (reader.ReadLine(line)) lines.push_back(line.str());
  return lines;
}

using Lines = std::vector<std::string>;

TEST(TextLines, LineEnds) {
  EXPECT_EQ(LinesOf(""), Lines{});
  EXPECT_EQ(LinesOf("a\r\nb\r\n"), (Lines{"a", "b"}));
  EXPECT_EQ(LinesOf("a\nb\n"), (Lines{"a", "b"}));
  EXPECT_EQ(LinesOf("a\rb\r"), (Lines{"a", "b"}));
  EXPECT_EQ(LinesOf("a\r\n\r\nb"), (Lines{"a", "", "b"}));  // last line without an end
  EXPECT_EQ(LinesOf("a\n\rb"), (Lines{"a", "", "b"}));      // LF CR is two ends
  EXPECT_EQ(LinesOf("\n"), (Lines{""}));
}

TEST(TextLines, CtrlZEndsTheFile) {
  EXPECT_EQ(LinesOf("a\r\nb\x1A"
                    "c\r\nd\r\n"),
            (Lines{"a", "b"}));
  EXPECT_EQ(LinesOf("a\r\n\x1A"), (Lines{"a"}));
  EXPECT_EQ(LinesOf("a\r\x1A"), (Lines{"a"}));
}

TEST(TextLines, LongLinesAreCutAndTheirRestSkipped) {
  std::string longLine(300, 'x');
  longLine[254] = 'E';
  longLine[255] = 'Z';
  Lines lines = LinesOf(longLine + "\r\nnext\n" + std::string(5000, 'y') + "\nlast");
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], std::string(254, 'x') + "E");
  EXPECT_EQ(lines[1], "next");
  EXPECT_EQ(lines[2], std::string(255, 'y'));
  EXPECT_EQ(lines[3], "last");
}

TEST(TextLines, HighBytesPassAndCrLfSplitAcrossReadsIsOneEnd) {
  EXPECT_EQ(LinesOf("\x80\xFF\t1\n"), (Lines{"\x80\xFF\t1"}));
  // The reader's buffer holds 4096 bytes: the CR is the last of the first read.
  Lines boundary = LinesOf(std::string(4095, 'a') + "\r" + "\nb\n");
  ASSERT_EQ(boundary.size(), 2u);
  EXPECT_EQ(boundary[0], std::string(255, 'a'));
  EXPECT_EQ(boundary[1], "b");
  Lines lone = LinesOf(std::string(4095, 'a') + "\r" + "b\n");
  EXPECT_EQ(lone.size(), 2u);
}

// A byte-order mark at the start is no part of the first line (an editor of
// today saves one); anywhere else its bytes are text.
TEST(TextLines, AByteOrderMarkAtTheStartIsSkipped) {
  EXPECT_EQ(LinesOf("\xEF\xBB\xBFLOCAL_AREA 613\r\n"), (Lines{"LOCAL_AREA 613"}));
  EXPECT_EQ(LinesOf("\xEF\xBB\xBF"), Lines{});
  EXPECT_EQ(LinesOf("\xEF\xBB"), (Lines{"\xEF\xBB"}));  // not the whole mark
  EXPECT_EQ(LinesOf("a\n\xEF\xBB\xBF"
                    "b\n"),
            (Lines{"a",
                   "\xEF\xBB\xBF"
                   "b"}));
  EXPECT_EQ(LinesOf("\xEF\xBB\xBF\xEF\xBB\xBF"
                    "c"),
            (Lines{"\xEF\xBB\xBF"
                   "c"}));
}

// Only a last line that the file ends in the middle of is torn: a line end
// or a Ctrl-Z closes it.
TEST(TextLines, ALastLineWithoutALineEndIsTorn) {
  struct Case {
    std::string bytes;
    std::vector<bool> torn;  // for each line read
  };
  const Case cases[] = {
      {"1-900\r\n1-", {false, true}},
      {"1-900\r\n", {false}},
      {"1-900\r", {false}},
      {"1-900\n\n", {false, false}},
      {"1-", {true}},
      {"1-\x1A", {false}},
      {"1-900\r\n\x1A", {false}},
      {"\xEF\xBB\xBF"
       "1-",
       {true}},
      {std::string(300, '9'), {true}},
  };
  for (const Case& c : cases) {
    testing::TempTree tree;
    TextLineReader reader;
    ASSERT_TRUE(reader.Open(tree.Write("list.cfg", c.bytes)));
    std::vector<bool> torn;
    PString line;
    while (reader.ReadLine(line)) torn.push_back(reader.Torn());
    EXPECT_EQ(torn, c.torn) << c.bytes;
  }
}

TEST(TextLines, DirectoriesAndMissingFilesDoNotOpen) {
  testing::TempTree tree;
  TextLineReader reader;
  EXPECT_FALSE(reader.Open(tree.Path("missing.cfg")));
  EXPECT_FALSE(reader.Open(tree.MakeDirectory("dir")));
  PString line;
  EXPECT_FALSE(reader.ReadLine(line));
}

}  // namespace
}  // namespace torvik
