// What a notation source's bytes say of how it was saved: LF line ends, and
// UTF-8 where code page 437 belongs; fed whole and cut at every byte.
#include <gtest/gtest.h>

#include <string>

#include "notation/source_signs.h"
#include "support/escaped_bytes.h"

namespace torvik {
namespace {

using namespace std::string_literals;

struct Case {
  std::string bytes;
  bool loneLineFeeds;
  bool utf8;
};

const Case kCases[] = {
    {"", false, false},
    {"plain ~14~text\r\nnext\r\n", false, false},
    {"one\ntwo\n", true, false},                                // a Linux editor's
    {"one\r\ntwo\nthree\r\n", true, false},                     // one such line is enough
    {"old Mac\rlines\r", false, false},                         // CR alone is a line end
    {"\xC9\xCD\xCD\xBB\r\n\xBA \x81 \xBA\r\n", false, false},   // ╔══╗ ║ ü ║ in code page 437
    {"\xC4\xC4\xC4\r\n", false, false},                         // ─── : leads without continuations
    {"\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97\r\n", false, true},  // ╔═╗ in UTF-8
    {"J\xC3\xBCrgen\n", true, true},                            // both at once
    {"\xEF\xBB\xBF~14~Hello\r\n", false, true},                 // a byte-order mark
    {"\xF0\x9F\x98\x80\r\n", false, true},                      // four bytes
    {"\xC3\xBC and \xFC\r\n", false, false},                    // one byte outside UTF-8 spoils it
    {"\xC0\xAF\r\n", false, false},                             // overlong
    {"\xED\xA0\x80\r\n", false, false},                         // a surrogate
    {"\xF4\x90\x80\x80\r\n", false, false},                     // past U+10FFFF
    {"\xE2\x95\r\n", false, false},                             // cut short by the line end
    {"\xE2\x95\x1A\x90", false, false},                         // cut short by Ctrl-Z
    {"\xE2\x95\x94\xE2\x95\x1A", false, false},                 // after a whole one, cut short by Ctrl-Z
    {"\xE2\x95\x94\xE2\x95", false, false},                     // ... or by the end of the file
    {"text\r\n\x1A\n\xE2\x95\x94", false, false},               // nothing after Ctrl-Z counts
    {"\xC3 eight b\xBCytes and more\r\n", false, false},        // a lead and its byte, text between
    {"a long plain run of text \xE2\x95\x94 and more\r\n", false, true},
};

TEST(SourceSigns, ReadTheLineEndsAndTheCharacterSet) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(EscapedBytes(c.bytes));
    SourceSigns whole;
    whole.Feed(c.bytes);
    EXPECT_EQ(whole.LoneLineFeeds(), c.loneLineFeeds);
    EXPECT_EQ(whole.LooksLikeUtf8(), c.utf8);
    // Blocks may end anywhere: inside a CR LF, inside a character.
    for (std::size_t cut = 1; cut < c.bytes.size(); ++cut) {
      SourceSigns split;
      split.Feed(std::string_view(c.bytes).substr(0, cut));
      split.Feed(std::string_view(c.bytes).substr(cut));
      EXPECT_EQ(split.LoneLineFeeds(), c.loneLineFeeds) << cut;
      EXPECT_EQ(split.LooksLikeUtf8(), c.utf8) << cut;
    }
  }
}

}  // namespace
}  // namespace torvik
