// Length-prefixed strings and their routines, each as a table of cases.
#include "support/pstring.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace torvik {
namespace {

// A string of n bytes cycling through the letters, so cuts show where they fell.
std::string Letters(std::size_t n) {
  // The letters restart after 'z', and a shorter call gives a prefix of a longer one. That is why
  // a 300-byte string cut at 255 can be compared with Letters(255).
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s.push_back(static_cast<char>('a' + i % 26));
  return s;
}

TEST(PStringTest, HoldsAtMost255BytesAndCutsThere) {
  PString s(Letters(300));
  EXPECT_EQ(s.size(), 255u);
  EXPECT_EQ(s, Letters(255));
  // A push onto a full string is refused and reports it through the result.
  EXPECT_FALSE(s.push_back('x'));
  // 200 and 100 bytes make 300, so the sum keeps the whole left side and the first 55 bytes of the
  // right.
  EXPECT_EQ(PString(Letters(200)) + PString(Letters(100)), (Letters(200) + Letters(100)).substr(0, 255));

  // Bytes above 127 and NUL are ordinary bytes.
  PString raw(std::string_view("\x00\xB0\xFF", 3));
  // The view was given its length of 3, since its leading NUL would otherwise end the literal at
  // once.
  EXPECT_EQ(raw.size(), 3u);
  // byte() has to yield an unsigned value: a plain char holding 0xFF is -1 where char is signed.
  EXPECT_EQ(raw.byte(2), 0xFF);
}

TEST(PStringTest, AssignsFromAPartOfItself) {
  PString s("abcdef");
  // The source lies inside the string being assigned, so the copy has to cope with overlap: bytes
  // 2 to 5 move to the front.
  s.assign(s.view().substr(2));
  EXPECT_EQ(s, "cdef");
  // Here too source and destination share storage; the four bytes present before the call are
  // added once, giving eight.
  s.append(s.view());
  EXPECT_EQ(s, "cdefcdef");
}

// Digits count from the very first byte, so a leading blank or sign gives 0, and reading stops at
// the first non-digit. Overflow wraps: 99999999999 less 23 times 4294967296 is 1215752191.
TEST(StrToLongTest, ReadsLeadingDigitsModulo2To32) {
  struct Case {
    const char* text;
    std::uint32_t value;
  };
  const Case cases[] = {
      {"", 0},
      {" 7", 0},
      {" 12", 0},
      {"-7", 0},
      {"-5", 0},
      {"x1", 0},
      {"12abc", 12},
      {"007", 7},
      {"10-20", 10},
      {"4294967295", 4294967295u},
      {"4294967296", 0},
      {"4294967297", 1},
      {"99999999999", 1215752191u},
  };
  for (const Case& c : cases) EXPECT_EQ(StrToLong(c.text), c.value) << '"' << c.text << '"';
}

TEST(LongToStrTest, GivesUnsignedDecimal) {
  EXPECT_EQ(LongToStr(0), "0");
  EXPECT_EQ(LongToStr(7), "7");
  EXPECT_EQ(LongToStr(1000), "1000");
  // The largest 32-bit value would print as -1 if it passed through a signed type.
  EXPECT_EQ(LongToStr(4294967295u), "4294967295");
}

// The low digits are the ones kept: 0x1A3 at width 2 gives "A3". A larger width fills with zeros
// on the left, and width 0 gives an empty string.
TEST(HexStrTest, GivesExactlyWidthDigits) {
  struct Case {
    std::uint32_t n;
    unsigned width;
    const char* text;
  };
  const Case cases[] = {
      {255, 2, "FF"},
      {256, 2, "00"},
      {10, 4, "000A"},
      {0x1A3, 2, "A3"},
      {0x12345678, 0, ""},
      {0, 0, ""},
      {0xDEADBEEF, 8, "DEADBEEF"},
      {0xDEADBEEF, 10, "00DEADBEEF"},
      {0xABCDEF01, 1, "1"},
      {3, 2, "03"},
  };
  for (const Case& c : cases) EXPECT_EQ(HexStr(c.n, c.width), c.text) << c.n << " width " << c.width;
  // Width 300 is held to 255, and the limit takes away leading zeros, so the F remains as the last
  // digit.
  EXPECT_EQ(HexStr(0xF, 300), std::string(254, '0') + "F");
}

TEST(AsciizTest, ReadsUpToTheNulAndNeverPastRoomOr255) {
  std::array<char, 300> run{};
  run.fill('q');
  // The array holds no NUL, so only the limits stop the read: first the 255-byte string size, then
  // the room passed in.
  EXPECT_EQ(AsciizToStr(run.data(), run.size()), std::string(255, 'q'));
  EXPECT_EQ(AsciizToStr(run.data(), 10), std::string(10, 'q'));
  EXPECT_EQ(AsciizToStr(run.data(), 0), "");

  const char field[8] = {'B', 'O', 'B', '\0', 'X', 'Y', 'Z', 'W'};
  EXPECT_EQ(AsciizToStr(field, sizeof field), "BOB");
  // Room 2 ends before the NUL at index 3, so the result is the bytes that fit.
  EXPECT_EQ(AsciizToStr(field, 2), "BO");
  EXPECT_EQ(AsciizToStr("\0abc", 4), "");
}

// The result counts characters without the NUL. Room 4 therefore takes three letters of
// "abcdefghij" and returns 3, room 1 takes just the NUL and returns 0, and room 0 writes nothing
// at all.
TEST(AsciizTest, WritesCharactersAndOneNulInsideTheField) {
  struct Case {
    const char* text;
    std::size_t room;
    std::size_t written;
    std::string field;  // the whole 8-byte buffer afterwards, '#' untouched
  };
  const Case cases[] = {
      {"abc", 8, 3, std::string("abc\0####", 8)},        {"", 8, 0, std::string("\0#######", 8)},
      {"abcdefg", 8, 7, std::string("abcdefg\0", 8)},    {"abcdefgh", 8, 7, std::string("abcdefg\0", 8)},
      {"abcdefghij", 4, 3, std::string("abc\0####", 8)}, {"abc", 1, 0, std::string("\0#######", 8)},
      {"abc", 0, 0, std::string("########", 8)},
  };
  for (const Case& c : cases) {
    char buffer[8];
    // The fill makes stray writes visible: a byte behind the NUL that is no longer '#' was
    // touched, which also rules out clearing the rest of the field.
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(StrToAsciiz(c.text, buffer, c.room), c.written) << c.text << " room " << c.room;
    // Built with an explicit length so that the NUL and the bytes behind it take part in the
    // comparison.
    EXPECT_EQ(std::string(buffer, sizeof buffer), c.field) << c.text << " room " << c.room;
  }

  // The round trip through a field of the user record's size keeps the text.
  char name[36];
  StrToAsciiz("Joe Caller", name, sizeof name);
  EXPECT_EQ(AsciizToStr(name, sizeof name), "Joe Caller");
}

TEST(UpperStrTest, ChangesOnlyAsciiLowerCase) {
  // '`' and '{' are the neighbours of 'a' and 'z' in ASCII, so a range that is off by one at
  // either end shows here.
  EXPECT_EQ(UpperStr("abc XYZ 019 az{`"), "ABC XYZ 019 AZ{`");
  EXPECT_EQ(UpperStr("\x81\xA4\xE0"), "\x81\xA4\xE0");  // code-page letters stay
  EXPECT_EQ(UpperStr(""), "");
}

// Text that is too long is cut on the side where the padding would go: PadRight keeps the start of
// "abcdef" and PadLeft keeps the end.
TEST(PadTest, GivesExactlyWidthCharacters) {
  struct Case {
    const char* text;
    unsigned width;
    const char* right;
    const char* left;
  };
  const Case cases[] = {
      {"abc", 5, "abc..", "..abc"},
      {"abcdef", 3, "abc", "def"},
      {"abc", 3, "abc", "abc"},
      {"abc", 0, "", ""},
      {"", 0, "", ""},
      {"", 2, "..", ".."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PadRight(c.text, c.width, '.'), c.right) << c.text << " width " << c.width;
    EXPECT_EQ(PadLeft(c.text, c.width, '.'), c.left) << c.text << " width " << c.width;
  }
  EXPECT_EQ(PadLeft("123", 2, '0'), "23");
  EXPECT_EQ(PadLeft("", 79, ' '), std::string(79, ' '));
  // Width 400 is held to 255, so 254 fill characters join the one of text; PadLeft below must
  // still end with the x.
  EXPECT_EQ(PadRight("x", 400, '-'), "x" + std::string(254, '-'));
  EXPECT_EQ(PadLeft("x", 400, '-'), std::string(254, '-') + "x");
}

// Only runs at the two ends go. In "--a--b--" the inner pair stays, and a string made up wholly of
// the character becomes empty.
TEST(TrimCharTest, DropsLeadingAndTrailingRuns) {
  struct Case {
    const char* text;
    char c;
    const char* trimmed;
  };
  const Case cases[] = {
      {"  a b  ", ' ', "a b"},   {"    ", ' ', ""}, {"", ' ', ""},    {"a", ' ', "a"},
      {"--a--b--", '-', "a--b"}, {" a", ' ', "a"},  {"a ", ' ', "a"},
  };
  for (const Case& c : cases) EXPECT_EQ(TrimChar(c.text, c.c), c.trimmed) << '"' << c.text << '"';
}

TEST(DigitsOnlyTest, KeepsDigitsInOrder) {
  EXPECT_EQ(DigitsOnly("(5) 1-2"), "512");
  EXPECT_EQ(DigitsOnly("no digits"), "");
  EXPECT_EQ(DigitsOnly("1-613-555-1234"), "16135551234");
  EXPECT_EQ(DigitsOnly(""), "");
}

// One call of a cursor routine: what it returns and where the cursor ends up.
struct Step {
  std::string result;
  // Positions count from 1, and this is where the next call starts reading.
  Cursor pos;
};

// Names the routine under test, so that one table can drive all four through Call.
enum class Routine { kNumber, kWord, kField, kRest };

// Gives the four routines one signature. NextNumber and RestFrom take no delimiter, so their rows
// pass 0.
PString Call(Routine routine, const PString& s, char delimiter, Cursor& pos) {
  switch (routine) {
    case Routine::kNumber:
      return NextNumber(s, pos);
    case Routine::kWord:
      return NextWord(s, delimiter, pos);
    case Routine::kField:
      return NextField(s, delimiter, pos);
    case Routine::kRest:
      return RestFrom(s, pos);
  }
  return PString();
}

// NextNumber skips to a digit or '-' and stops right behind the run: "12/25/93" leaves the cursor
// at 3, on the slash. NextWord and NextField also step past one delimiter. NextWord skips leading
// delimiters first, while NextField does not, so "a;;b" yields an empty field between a and b.
TEST(CursorTest, SuccessiveCallsWalkTheString) {
  struct Case {
    Routine routine;
    std::string text;
    char delimiter;
    Cursor start;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {Routine::kNumber, "12/25/93", 0, 1, {{"12", 3}, {"25", 6}, {"93", 9}, {"", 9}}},
      {Routine::kNumber, "ab", 0, 1, {{"", 3}, {"", 3}}},
      {Routine::kNumber, "12 ", 0, 1, {{"12", 3}, {"", 4}, {"", 4}}},
      {Routine::kNumber, "10-20", 0, 1, {{"10-20", 6}}},
      {Routine::kNumber, "a-5b", 0, 1, {{"-5", 4}, {"", 5}}},
      {Routine::kNumber, "", 0, 1, {{"", 1}}},
      {Routine::kWord, "  abc  def", ' ', 1, {{"abc", 7}, {"def", 11}, {"", 11}}},
      {Routine::kWord, "   ", ' ', 1, {{"", 4}, {"", 4}}},
      {Routine::kWord, "KEY value", ' ', 1, {{"KEY", 5}, {"value", 10}}},
      {Routine::kWord, "a,", ',', 1, {{"a", 3}, {"", 3}}},
      {Routine::kField, "a;;b", ';', 1, {{"a", 3}, {"", 4}, {"b", 5}, {"", 5}}},
      {Routine::kField, ";", ';', 1, {{"", 2}, {"", 2}}},
      {Routine::kField, "line ; comment", ';', 1, {{"line ", 7}, {" comment", 15}}},
      {Routine::kRest, "abc", 0, 2, {{"bc", 4}, {"", 4}}},
      {Routine::kRest, "abc", 0, 3, {{"c", 4}}},
  };
  for (const Case& c : cases) {
    PString s(c.text);
    // One cursor runs through all steps of a row, so each step depends on where the one before
    // left it.
    Cursor pos = c.start;
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      PString got = Call(c.routine, s, c.delimiter, pos);
      EXPECT_EQ(got, c.steps[i].result) << "'" << c.text << "' call " << i + 1;
      EXPECT_EQ(pos, c.steps[i].pos) << "'" << c.text << "' call " << i + 1;
    }
    EXPECT_EQ(s, c.text) << "the string itself is never changed";
  }
}

TEST(CursorTest, ZeroReadsAsOneAndPastTheEndIsLeftAlone) {
  const PString s("12 ab;cd");
  for (Routine routine : {Routine::kNumber, Routine::kWord, Routine::kField, Routine::kRest}) {
    // The string holds a ';' for the field routine and a blank for the word routine, so both meet
    // a delimiter that really occurs.
    char delimiter = routine == Routine::kField ? ';' : ' ';
    Cursor zero = 0;
    Cursor one = 1;
    EXPECT_EQ(Call(routine, s, delimiter, zero), Call(routine, s, delimiter, one));
    EXPECT_EQ(zero, one);

    // The string has 8 bytes, so 9 is the first position past its end. 256 and 70000 catch a
    // cursor narrowed to 8 or 16 bits; 256 would turn into 0 and start the string over.
    for (Cursor beyond : {Cursor{9}, Cursor{10}, Cursor{256}, Cursor{70000}}) {
      Cursor pos = beyond;
      EXPECT_EQ(Call(routine, s, delimiter, pos), "");
      EXPECT_EQ(pos, beyond);
    }

    // On an empty string there is nothing left from any cursor, 0 included.
    Cursor onEmpty = 0;
    EXPECT_EQ(Call(routine, PString(), delimiter, onEmpty), "");
    // The cursor stays at 0 here and is not raised to 1, unlike on a string with content.
    EXPECT_EQ(onEmpty, 0u);
  }
}

// 256 is one more than a byte can hold, so the cursor needs a wider type than the length. The ';'
// passed below occurs in neither string, so word and field run to the end.
TEST(CursorTest, ConsumingA255ByteStringLeavesTheCursorAt256) {
  const PString digits(std::string(255, '7'));
  const PString letters(Letters(255));
  struct Case {
    Routine routine;
    const PString* s;
  };
  const Case cases[] = {
      {Routine::kNumber, &digits}, {Routine::kWord, &letters}, {Routine::kField, &letters}, {Routine::kRest, &letters}};
  for (const Case& c : cases) {
    Cursor pos = 1;
    PString got = Call(c.routine, *c.s, ';', pos);
    EXPECT_EQ(got, *c.s);
    EXPECT_EQ(pos, 256u);
    EXPECT_EQ(Call(c.routine, *c.s, ';', pos), "");
    EXPECT_EQ(pos, 256u);
  }
  // A trailing delimiter at position 255 also leaves the cursor at 256.
  PString withDelimiter(Letters(254) + ";");
  Cursor pos = 1;
  EXPECT_EQ(NextField(withDelimiter, ';', pos), Letters(254));
  EXPECT_EQ(pos, 256u);
}

TEST(AppendStrTest, CutsAt255) {
  PString dest(Letters(200));
  AppendStr(dest, PString(std::string(100, '#')));
  EXPECT_EQ(dest, Letters(200) + std::string(55, '#'));
  AppendStr(dest, "more");
  EXPECT_EQ(dest.size(), 255u);

  PString small("ab");
  AppendStr(small, "cd");
  EXPECT_EQ(small, "abcd");
  // Source and destination are the same object; the append must take the four bytes it began with
  // and not chase its own growing end.
  AppendStr(small, small);
  EXPECT_EQ(small, "abcdabcd");
}

TEST(ReplaceCharTest, ReplacesEveryOccurrenceIncludingTheLast) {
  PString s("a\tb\t");
  ReplaceChar(s, '\t', ' ');
  EXPECT_EQ(s, "a b ");
  PString none("abc");
  ReplaceChar(none, 'x', 'y');
  EXPECT_EQ(none, "abc");
  PString empty;
  // The search has to go by the length: an empty string contains no NUL to replace, whatever its
  // storage holds.
  ReplaceChar(empty, '\0', 'x');
  EXPECT_EQ(empty, "");
}

// Positions count from 1. Text running over the old end lengthens the string, so "xyz" at 5 turns
// six bytes into seven. At position 250 only six bytes fit before 255, and at 300 none do, which
// leaves just the blank filling.
TEST(OverwriteAtTest, WritesOverAndNeverShrinks) {
  struct Case {
    std::string dest;
    const char* src;
    unsigned p;
    std::string result;
  };
  const Case cases[] = {
      {"abcdef", "xyz", 4, "abcxyz"},
      {"abcdef", "xyz", 5, "abcdxyz"},
      {"abcdef", "xyz", 1, "xyzdef"},
      {"abcdef", "xyz", 2, "axyzef"},
      {"abcdef", "xyz", 7, "abcdefxyz"},
      {"abcdef", "xyz", 9, "abcdef  xyz"},  // the gap past the old end is blank
      {"abcdef", "", 3, "abcdef"},
      {"abcdef", "xyz", 0, "xyzdef"},  // 0 reads as 1
      {"", "xyz", 1, "xyz"},
      {std::string(79, ' '), "12:00:00", 72, std::string(71, ' ') + "12:00:00"},
      {Letters(250), "0123456789", 250, Letters(249) + "012345"},
      {Letters(255), "XY", 255, Letters(254) + "X"},
      {"ab", "XY", 300, "ab" + std::string(253, ' ')},
  };
  for (const Case& c : cases) {
    PString dest(c.dest);
    OverwriteAt(dest, c.src, c.p);
    EXPECT_EQ(dest, c.result) << "'" << c.src << "' at " << c.p << " on '" << c.dest << "'";
  }
}

}  // namespace
}  // namespace torvik
