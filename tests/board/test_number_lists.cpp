// The translation, unwanted and toll lists.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "board/number_lists.h"
#include "fakes/file_size_limit.h"
#include "support/dates.h"
#include "temp_tree.h"

namespace torvik {
namespace {

using testing::TempTree;

std::string Translated(const std::string& list, const std::string& number) {
  TempTree tree;
  PString n(number);
  EXPECT_TRUE(ApplyTranslations(tree.Write("TRNSLATE.CFG", list), n));
  return n.str();
}

TEST(NumberLists, Translations) {
  struct TranslateCase {
    std::string list;
    std::string number;
    std::string result;
  };
  const TranslateCase cases[] = {
      {"1-416-\r\n", "1-416-555-0199", "555-0199"},                            // one word deletes
      {"-555- -556-\r\n-556- -557-\r\n", "1-416-555-0199", "1-416-557-0199"},  // chained in order
      {"1 9\r\n", "1-416-555-0199", "9-416-555-0199"},                         // first occurrence only
      {"-999- -000-\r\n", "1-416-555-0199", "1-416-555-0199"},                 // no occurrence
      {"1-416-555\t1-416-556\r\n", "1-416-555-0199", "1-416-556-0199"},        // tab as blank
      {"   -555-    -556-   extra words ; exchange renumbered\r\n", "1-416-555-0199", "1-416-556-0199"},
      {"; -555- -556-\r\n   ; comment\r\n     \r\n", "1-416-555-0199", "1-416-555-0199"},
      {"-555- -556-\n-556- 8\n", "1-416-555-0199", "1-41680199"},                    // LF line ends
      {"", "1-416-555-0199", "1-416-555-0199"},                                      // empty translates nothing
      {"\x82\xE9 ab\r\n", "1\x82\xE9-2", "1ab-2"},                                   // bytes from 0x80 up
      {"9 " + std::string(300, 'X') + "\r\n", "1-9", "1-" + std::string(253, 'X')},  // word cut with its line
  };
  for (const TranslateCase& c : cases) EXPECT_EQ(Translated(c.list, c.number), c.result) << c.list;

  // A long line still counts its first 255 characters, the rest is skipped.
  std::string longLine = "-555- -556-" + std::string(300, ' ') + "trailing\r\n-556- -557-\r\n";
  EXPECT_EQ(Translated(longLine, "1-416-555-0199"), "1-416-557-0199");

  // The result is cut at 255.
  PString number("1-416-555-0199");
  TranslateWithLine(PString("1 " + std::string(250, '7')), number);
  EXPECT_EQ(number.size(), 255u);

  TempTree tree;
  PString unchanged("1-416-555-0199");
  EXPECT_FALSE(ApplyTranslations(tree.Path("TRNSLATE.CFG"), unchanged));
  EXPECT_EQ(unchanged, "1-416-555-0199");
}

TEST(NumberLists, PrefixEntries) {
  struct EntryCase {
    std::string content;
    std::string number;
    bool matches;
  };
  const EntryCase cases[] = {
      {"   1-900-555   ", "1-900-555-0199", true},
      {"   1-900-555   ", "1-900-5550", true},
      {"   1-900-555   ", "1-900-55", false},      // an entry longer than the number
      {"1-900-555-0199", "1-900-555-0199", true},  // the whole number
      {"1-900\t", "1-900-555-0199", false},        // the tab belongs to the entry
      {"    ", "1-900-555-0199", false},           // blanks only: no entry
      {"", "1-900-555-0199", false},
      {"1-416", "1-900-555-0199", false},
      {"1-416", "1-613-551-4160", false},  // only at the start: not inside the number
      {"416", "1-416-555-0199", false},
      {"\xC8\x80", "\xC8\x80-1", true},
  };
  for (const EntryCase& c : cases)
    EXPECT_EQ(EntryMatches(PString(c.content), PString(c.number)), c.matches) << c.content;
}

TEST(NumberLists, ScanFindsTheFirstMatchAndSkipsComments) {
  TempTree tree;
  std::string list = tree.Write("TOLL.CFG",
                                "; 1-416 is local\r\n"
                                "   ;1-416\r\n"
                                "1-900   ; premium\n" +
                                    std::string(300, '9') +
                                    "\r\n"
                                    "\t1-212\r\n"
                                    "1-617\r\n");
  EXPECT_EQ(ScanPrefixList(list, "1-900-555-0199"), ListScan::kMatch);
  EXPECT_EQ(ScanPrefixList(list, "1-617-555-0199"), ListScan::kMatch);
  EXPECT_EQ(ScanPrefixList(list, "1-416-555-0199"), ListScan::kNoMatch);
  EXPECT_EQ(ScanPrefixList(list, "1-212-555-0199"), ListScan::kNoMatch);              // entry begins with a tab
  EXPECT_EQ(ScanPrefixList(list, PString(std::string(255, '9'))), ListScan::kMatch);  // the cut entry
  EXPECT_EQ(ScanPrefixList(tree.Path("UNWANTED.CFG"), "1-900"), ListScan::kCannotOpen);
  EXPECT_EQ(ScanPrefixList(tree.Write("EMPTY.CFG", ""), "1-900"), ListScan::kNoMatch);
}

// A last line without a line end is what a write cut short leaves: its
// fragment "1-" must not refuse every long-distance number. What stands
// before a ";" in it was written whole and counts.
TEST(NumberLists, ATornLastLineCountsOnlyBeforeItsComment) {
  TempTree tree;
  const std::string torn = tree.Write("UNWANTED.CFG", "1-900-555   ; 01/02 10:00:00Someone\r\n1-");
  EXPECT_EQ(ScanPrefixList(torn, "1-613-555-1234"), ListScan::kNoMatch);
  EXPECT_EQ(ScanPrefixList(torn, "1-900-555-0199"), ListScan::kMatch);
  const std::string whole = tree.Write("TOLL.CFG", "1-900 ; premium\r\n1-416-555-0199   ; 01/");
  EXPECT_EQ(ScanPrefixList(whole, "1-416-555-0199"), ListScan::kMatch);
  EXPECT_EQ(ScanPrefixList(tree.Write("ENDED.CFG", "1-\x1A"), "1-613-555-1234"), ListScan::kMatch);  // Ctrl-Z ends it
  EXPECT_EQ(Translated("-555- -556-\r\n-556- -5", "1-416-555-0199"), "1-416-556-0199");
  EXPECT_EQ(Translated("-555- -556- ;", "1-416-555-0199"), "1-416-556-0199");
  EXPECT_EQ(ListLineContent("1-", true), "");
  EXPECT_EQ(ListLineContent("1-", false), "1-");
  EXPECT_EQ(ListLineContent("1-416 ; x", true), "1-416 ");
}

TEST(NumberLists, AByteOrderMarkStartsNoEntry) {
  TempTree tree;
  EXPECT_EQ(ScanPrefixList(tree.Write("UNWANTED.CFG",
                                      "\xEF\xBB\xBF"
                                      "1-900\r\n"),
                           "1-900-555-0199"),
            ListScan::kMatch);
  EXPECT_EQ(Translated("\xEF\xBB\xBF"
                       "-555- -556-\r\n",
                       "1-416-555-0199"),
            "1-416-556-0199");
}

// A full disk: the line goes in whole or not at all, and the list reads as before.
TEST(NumberLists, AnAppendThatDoesNotFitLeavesTheListAsItWas) {
  TempTree tree;
  const std::string before = "1-900   ; premium\r\n";
  const std::string path = tree.Write("UNWANTED.CFG", before);
  const PString line = UnwantedLine("1-416-555-0199", "Pat Caller", JulianDay(3, 5, 2026), 0);
  {
    testing::FileSizeLimit limit(before.size() + 2);  // room for "1-" of the line
    EXPECT_EQ(AppendListLine(path, line), ListAppend::kWriteFailed);
  }
  EXPECT_EQ(tree.Read("UNWANTED.CFG"), before);
  EXPECT_EQ(ScanPrefixList(path, "1-613-555-1234"), ListScan::kNoMatch);
  EXPECT_EQ(AppendListLine(path, line), ListAppend::kAppended);
  EXPECT_EQ(tree.Read("UNWANTED.CFG"), before + line.str() + "\r\n");
}

// A sysop's editor that ends no line: a last line holding a ";" is whole and
// the new line goes after a line end of its own; a torn fragment is never
// made whole, so the new line joins it (and neither matches anything).
TEST(NumberLists, AnAppendAfterALastLineWithoutALineEnd) {
  TempTree tree;
  const std::string path = tree.Write("UNWANTED.CFG", "1-900 ; premium");
  ASSERT_EQ(AppendListLine(path, "1-416-555-0199   ; x"), ListAppend::kAppended);
  EXPECT_EQ(tree.Read("UNWANTED.CFG"), "1-900 ; premium\r\n1-416-555-0199   ; x\r\n");
  EXPECT_EQ(ScanPrefixList(path, "1-900-555-0199"), ListScan::kMatch);
  EXPECT_EQ(ScanPrefixList(path, "1-416-555-0199"), ListScan::kMatch);

  const std::string torn = tree.Write("TORN.CFG", "1-900 ; premium\r\n1-");
  ASSERT_EQ(AppendListLine(torn, "1-416-555-0199   ; x"), ListAppend::kAppended);
  EXPECT_EQ(tree.Read("TORN.CFG"), "1-900 ; premium\r\n1-1-416-555-0199   ; x\r\n");
  EXPECT_EQ(ScanPrefixList(torn, "1-613-555-1234"), ListScan::kNoMatch);
}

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
  ASSERT_EQ(AppendListLine(path, UnwantedLine("1-416-555-0199", "Pat Caller", day, time)), ListAppend::kAppended);
  ASSERT_EQ(AppendListLine(path, UnwantedLine("1-613-555-1234", "", day, time)), ListAppend::kAppended);
  EXPECT_EQ(tree.Read("UNWANTED.CFG"),
            "1-416-555-0199   ; 03/05 09:07:03Pat Caller                    \r\n"
            "1-613-555-1234   ; 03/05 09:07:03                              \r\n");
  EXPECT_EQ(ScanPrefixList(path, "1-416-555-0199"), ListScan::kMatch);
  EXPECT_EQ(ScanPrefixList(path, "1-416-555-0198"), ListScan::kNoMatch);
  EXPECT_EQ(AppendListLine(tree.Path("nodir/UNWANTED.CFG"), "x"), ListAppend::kCannotOpen);
}

TEST(NumberLists, NodesAppendingAtOnceNeverMixTheirLines) {
  TempTree tree;
  const std::string path = tree.Path("UNWANTED.CFG");
  const PString first = UnwantedLine("1-416-555-0199", "Node One", JulianDay(3, 5, 2026), 0);
  const PString second = UnwantedLine("1-613-555-1234", "Node Two", JulianDay(3, 5, 2026), 0);
  constexpr int kLines = 400;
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
    EXPECT_EQ(forms.count(text.substr(at, end - at)), 1u);
    at = end + 2;
  }
  EXPECT_EQ(lines, 2 * kLines);
}

}  // namespace
}  // namespace torvik
