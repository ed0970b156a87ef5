// The translation, unwanted and toll lists.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "support/dates.h"
#include "temp_tree.h"
#include "verifier/number_lists.h"

namespace torvik {
namespace {

using testing::TempTree;

// Checks three uses of number lists: rewriting a number by translation lines, looking a number up
// by prefix, and appending lines that the lookup can read again. Most tests write a small list
// into a temporary tree and run the real file routines on it. Translations change the number in
// place, so this helper works on its own copy and returns the result.
std::string Translated(const std::string& list, const std::string& number) {
  TempTree tree;
  PString n(number);
  EXPECT_TRUE(ApplyTranslations(tree.Write("TRNSLATE.CFG", list), n));
  return n.str();
}

// Each line replaces the first occurrence of its first word with its second, and later lines see
// the changed number: -555- becomes -556- and then -557-. With one word the text is deleted. In
// the row of 300 X the line is cut at 255, which leaves 253 of them after "9 ".
TEST(NumberLists, Translations) {
  struct TranslateCase {
    std::string list;
    std::string number;
    std::string result;
  };
  const TranslateCase cases[] = {
      {"1-416-\r\n", "1-416-555-0199", "555-0199"},                       // one word deletes
      {"-555- -556-\r\n-556- -557-\r\n", "1-416-555-0199", "1-416-557-0199"},  // chained in order
      {"1 9\r\n", "1-416-555-0199", "9-416-555-0199"},                     // first occurrence only
      {"-999- -000-\r\n", "1-416-555-0199", "1-416-555-0199"},             // no occurrence
      {"1-416-555\t1-416-556\r\n", "1-416-555-0199", "1-416-556-0199"},    // tab as blank
      {"   -555-    -556-   extra words ; exchange renumbered\r\n", "1-416-555-0199", "1-416-556-0199"},
      {"; -555- -556-\r\n   ; comment\r\n     \r\n", "1-416-555-0199", "1-416-555-0199"},
      {"-555- -556-\n-556- 8\n", "1-416-555-0199", "1-41680199"},         // LF line ends
      {"", "1-416-555-0199", "1-416-555-0199"},                           // empty translates nothing
      {"\x82\xE9 ab\r\n", "1\x82\xE9-2", "1ab-2"},                        // bytes from 0x80 up
      {"9 " + std::string(300, 'X') + "\r\n", "1-9", "1-" + std::string(253, 'X')},  // word cut with its line
  };
  for (const TranslateCase& c : cases) EXPECT_EQ(Translated(c.list, c.number), c.result) << c.list;

  // A long line still counts its first 255 characters, the rest is skipped.
  std::string longLine = "-555- -556-" + std::string(300, ' ') + "trailing\r\n-556- -557-\r\n";
  // Both words lie within the first 11 bytes, so the cut does not harm them, and the line after
  // the skipped rest still applies.
  EXPECT_EQ(Translated(longLine, "1-416-555-0199"), "1-416-557-0199");

  // The result is cut at 255.
  PString number("1-416-555-0199");
  // The leading 1 becomes 250 sevens, which with the other 13 characters makes 263, over the
  // limit.
  TranslateWithLine(PString("1 " + std::string(250, '7')), number);
  EXPECT_EQ(number.size(), 255u);

  TempTree tree;
  PString unchanged("1-416-555-0199");
  // A list that cannot be opened gives false and leaves the number alone; an empty list, as in the
  // table above, succeeds without changing it.
  EXPECT_FALSE(ApplyTranslations(tree.Path("TRNSLATE.CFG"), unchanged));
  EXPECT_EQ(unchanged, "1-416-555-0199");
}

// An entry matches when the number begins with it, after blanks at both ends are dropped. No
// boundary is needed, so "1-900-555" also matches "1-900-5550". An entry of blanks only must match
// nothing, as an empty prefix would otherwise match every number.
TEST(NumberLists, PrefixEntries) {
  struct EntryCase {
    std::string content;
    std::string number;
    bool matches;
  };
  const EntryCase cases[] = {
      {"   1-900-555   ", "1-900-555-0199", true},
      {"   1-900-555   ", "1-900-5550", true},
      {"   1-900-555   ", "1-900-55", false},          // an entry longer than the number
      {"1-900-555-0199", "1-900-555-0199", true},      // the whole number
      {"1-900\t", "1-900-555-0199", false},            // the tab belongs to the entry
      {"    ", "1-900-555-0199", false},               // blanks only: no entry
      {"", "1-900-555-0199", false},
      {"1-416", "1-900-555-0199", false},
      {"\xC8\x80", "\xC8\x80-1", true},
  };
  for (const EntryCase& c : cases) EXPECT_EQ(EntryMatches(PString(c.content), PString(c.number)), c.matches) << c.content;
}

TEST(NumberLists, ScanFindsTheFirstMatchAndSkipsComments) {
  TempTree tree;
  std::string list = tree.Write("TOLL.CFG",
                                "; 1-416 is local\r\n"
                                "   ;1-416\r\n"
                                "1-900   ; premium\n"
                                + std::string(300, '9') + "\r\n"
                                "\t1-212\r\n"
                                "1-617\r\n");
  // The entry is what stands before the semicolon with its blanks removed, on a line ending in LF
  // alone.
  EXPECT_EQ(ScanPrefixList(list, "1-900-555-0199"), ListScan::kMatch);
  // This entry is the last line, so the scan has to get past the comments and the overlong line to
  // reach it.
  EXPECT_EQ(ScanPrefixList(list, "1-617-555-0199"), ListScan::kMatch);
  // 1-416 stands in the list only behind semicolons.
  EXPECT_EQ(ScanPrefixList(list, "1-416-555-0199"), ListScan::kNoMatch);
  EXPECT_EQ(ScanPrefixList(list, "1-212-555-0199"), ListScan::kNoMatch);  // entry begins with a tab
  EXPECT_EQ(ScanPrefixList(list, PString(std::string(255, '9'))), ListScan::kMatch);  // the cut entry
  EXPECT_EQ(ScanPrefixList(tree.Path("UNWANTED.CFG"), "1-900"), ListScan::kCannotOpen);
  // An empty list was read and has no match, which callers can tell from a list that could not be
  // opened.
  EXPECT_EQ(ScanPrefixList(tree.Write("EMPTY.CFG", ""), "1-900"), ListScan::kNoMatch);
}

// The line is 63 characters: 17 for the number, 16 for the semicolon, date and time, and 30 for
// the name. Short fields are filled with blanks and long ones cut, so the 21-character number
// below loses its last four.
TEST(NumberLists, AppendedLineHasItsColumnsAndReadsBackAsTheNumber) {
  const std::int32_t day = JulianDay(3, 5, 2026);
  const std::int32_t time = TimeToSeconds(9, 7, 3);
  EXPECT_EQ(UnwantedLine("1-416-555-0199", "Pat Caller", day, time).str(),
            "1-416-555-0199   ; 03/05 09:07:03Pat Caller" + std::string(20, ' '));
  EXPECT_EQ(UnwantedLine("1-416-555-0199", "Pat Caller", day, time).size(), 63u);
  EXPECT_EQ(UnwantedLine("1-416-555-0199-123456", PString(std::string(40, 'N')), day, time).str(),
            "1-416-555-0199-12; 03/05 09:07:03" + std::string(30, 'N'));
  // Outside bytes can neither split the line nor act on a terminal; code page 437 letters stay.
  EXPECT_EQ(UnwantedLine("1-416\r\n1-613", "J\x81rgen\x1B]52;c;eA==\x07", day, time).str(),
            "1-416??1-613     ; 03/05 09:07:03J\x81rgen?]52;c;eA==?            ");

  TempTree tree;
  std::string path = tree.Path("UNWANTED.CFG");
  EXPECT_EQ(ScanPrefixList(path, "1-416-555-0199"), ListScan::kCannotOpen);
  // The file does not exist yet, so the first append creates it. AppendListLine adds the CR LF
  // itself.
  ASSERT_TRUE(AppendListLine(path, UnwantedLine("1-416-555-0199", "Pat Caller", day, time)));
  ASSERT_TRUE(AppendListLine(path, UnwantedLine("1-613-555-1234", "", day, time)));
  EXPECT_EQ(tree.Read("UNWANTED.CFG"),
            "1-416-555-0199   ; 03/05 09:07:03Pat Caller                    \r\n"
            "1-613-555-1234   ; 03/05 09:07:03                              \r\n");
  // The date and name follow the semicolon and so count as a comment; the blanks before it are
  // dropped, which leaves the bare number as the entry.
  EXPECT_EQ(ScanPrefixList(path, "1-416-555-0199"), ListScan::kMatch);
  EXPECT_EQ(ScanPrefixList(path, "1-416-555-0198"), ListScan::kNoMatch);
  EXPECT_FALSE(AppendListLine(tree.Path("nodir/UNWANTED.CFG"), "x"));
}

// Two threads play the part of two nodes, each appending 400 lines to the same path with no lock
// of the test's own.
TEST(NumberLists, NodesAppendingAtOnceNeverMixTheirLines) {
  TempTree tree;
  const std::string path = tree.Path("UNWANTED.CFG");
  const PString first = UnwantedLine("1-416-555-0199", "Node One", JulianDay(3, 5, 2026), 0);
  const PString second = UnwantedLine("1-613-555-1234", "Node Two", JulianDay(3, 5, 2026), 0);
  constexpr int kLines = 400;
  // Path is captured by reference, so both threads must be joined before it goes out of scope.
  auto append = [&](const PString& line) {
    for (int i = 0; i < kLines; ++i) AppendListLine(path, line);
  };
  std::thread one(append, first);
  std::thread two(append, second);
  one.join();
  two.join();
  std::string text = tree.Read("UNWANTED.CFG");
  const std::set<std::string> forms = {first.str(), second.str()};
  int lines = 0;
  for (std::size_t at = 0; at < text.size(); ++lines) {
    std::size_t end = text.find("\r\n", at);
    ASSERT_NE(end, std::string::npos);
    // A line torn or mixed with the other thread's text equals neither of the two forms.
    EXPECT_EQ(forms.count(text.substr(at, end - at)), 1u);
    at = end + 2;
  }
  // All 800 lines must be there, so an append that overwrote another would show as a lower count.
  EXPECT_EQ(lines, 2 * kLines);
}

}  // namespace
}  // namespace torvik
