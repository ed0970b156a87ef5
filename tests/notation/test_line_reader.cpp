// The line rules of the board's text files, read through blocks of every size
// so that a line end or a Ctrl-Z split between two blocks is caught too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "notation/line_reader.h"
#include "support/escaped_bytes.h"

namespace torvik {
namespace {

using namespace std::string_literals;
using Lines = std::vector<std::string>;

// A source that hands out `text` in blocks of at most `chunk` bytes, and then
// (if asked) fails instead of ending.
BlockSource FromString(std::string text, std::size_t chunk, bool failAtEnd = false) {
  // The lambda isn't mutable, so it can't change a plain captured counter; through the shared
  // pointer it can, and any copies made of the source go on from the same place.
  auto at = std::make_shared<std::size_t>(0);
  return [text = std::move(text), chunk, failAtEnd, at](char* into, std::size_t room) -> long {
    // The smallest of three limits wins: the block size under test, the room the reader offers,
    // and what is left of the text. Once the text is used up this is 0, and stays 0 on later
    // calls.
    std::size_t count = std::min({chunk, room, text.size() - *at});
    if (count == 0) return failAtEnd ? -1 : 0;
    std::memcpy(into, text.data() + *at, count);
    *at += count;
    return static_cast<long>(count);
  };
}

Lines ReadAll(LineReader& reader) {
  Lines lines;
  // One PString serves every call, so Next has to replace its contents: if it appended,
  // "a\r\nb\r\n" would give "a" and "ab".
  PString line;
  while (reader.Next(line)) lines.push_back(line.str());
  return lines;
}

struct Case {
  std::string input;
  Lines lines;
  // GoogleTest finds this through the argument's type and names a failing case by its escaped
  // input, so control bytes stay readable.
  friend void PrintTo(const Case& c, std::ostream* out) { *out << '"' << EscapedBytes(c.input) << '"'; }
};

class LineReaderTest : public ::testing::TestWithParam<Case> {};

TEST_P(LineReaderTest, SplitsLikeTheBoard) {
  // Size 1 parts every CR from its LF; 4096 holds even the longest input, 303 bytes, in one block.
  for (std::size_t block : {1u, 2u, 3u, 7u, 4096u}) {
    LineReader reader(FromString(GetParam().input, block), block);
    EXPECT_EQ(ReadAll(reader), GetParam().lines) << "block size " << block;
    EXPECT_FALSE(reader.Failed());
    // Filled beforehand so that the check below proves Next empties the line at the end.
    PString line = "left over";
    EXPECT_FALSE(reader.Next(line)) << "the end stays the end";
    EXPECT_TRUE(line.empty());
  }
}

// The x cases show that the cut at 255 doesn't stop the scan: of 300 the last 45 are dropped up to
// the CR, and "z" is the next line, while a Ctrl-Z among the dropped bytes still ends the file.
// Literals are split after \x1A because a hex escape would swallow a following "b" or "cd".
INSTANTIATE_TEST_SUITE_P(
    Rules, LineReaderTest,
    ::testing::Values(Case{"", {}}, Case{"abc", {"abc"}}, Case{"abc\r\n", {"abc"}}, Case{"abc\r", {"abc"}},
                      Case{"a\r\nb\r\n", {"a", "b"}}, Case{"a\rb", {"a", "b"}}, Case{"a\r\r\nb", {"a", "", "b"}},
                      Case{"\r\n", {""}}, Case{"\r\n\r\n", {"", ""}},
                      Case{"a\n\nb", {"a\n\nb"}},          // a lone LF is an ordinary byte
                      Case{"a\r\n\nb\r\n", {"a", "\nb"}},  // only the LF right after the CR is skipped
                      Case{"\na\r\n", {"\na"}},
                      Case{"ab\x1A"
                           "cd\r\nef",
                           {"ab"}},
                      Case{"ab\r\n\x1A\r\nmore", {"ab"}}, Case{"\x1A", {}},
                      Case{"\x1A"
                           "abc\r\n",
                           {}},
                      Case{"a\r\x1A", {"a"}},
                      Case{"a\r\n\x1A"
                           "b",
                           {"a"}},
                      Case{"a\x01\r\x01\x1A"
                           "b",
                           {"a\x01", "\x01"}},
                      Case{"nul \0 kept\r\n"s, {"nul \0 kept"s}},
                      Case{std::string(300, 'x') + "\r\nz", {std::string(255, 'x'), "z"}},
                      Case{std::string(280, 'x') + "\x1A"
                                                   "\r\nz",
                           {std::string(255, 'x')}},
                      Case{std::string(300, 'x') + "\r", {std::string(255, 'x')}}));

TEST(LineReader, ReadsLfOnlyFileAsOneLineOfItsFirst255Bytes) {
  std::string text;
  // Ten lines of 7 bytes and ninety of 8 make 790 bytes without a CR; what lies past the 255th is
  // dropped, not returned as a second line.
  for (int i = 0; i < 100; ++i) text += "line " + std::to_string(i) + "\n";
  LineReader reader(FromString(text, 4096));
  EXPECT_EQ(ReadAll(reader), Lines{text.substr(0, 255)});
}

TEST(LineReader, ReportsAFailedReadApartFromTheEnd) {
  LineReader reader(FromString("first\r\nsecond, cut off", 64, /*failAtEnd=*/true), 64);
  PString line;
  ASSERT_TRUE(reader.Next(line));
  EXPECT_EQ(line, "first");
  // The unfinished tail is withheld after a failure, whereas at a true end "abc" without a line
  // end is still a line.
  EXPECT_FALSE(reader.Next(line));
  EXPECT_TRUE(reader.Failed());
}

TEST(LineReader, AsksTheSourceForWholeBlocks) {
  std::string text;
  for (int i = 0; i < 10000; ++i) text += "a line of text\r\n";
  int calls = 0;
  auto inner = FromString(text, LineReader::kDefaultBlockSize);
  LineReader reader([&](char* into, std::size_t room) {
    ++calls;
    return inner(into, room);
  });
  EXPECT_EQ(ReadAll(reader).size(), 10000u);
  // Full blocks, one short block for the remainder, and the call that returns 0. With blocks of
  // 4096, 160000 bytes would take 39 + 1 + 1 = 41 calls. The 2 holds only while the block size
  // doesn't divide the text evenly.
  EXPECT_EQ(calls, static_cast<int>(text.size() / LineReader::kDefaultBlockSize) + 2);
}

}  // namespace
}  // namespace torvik
