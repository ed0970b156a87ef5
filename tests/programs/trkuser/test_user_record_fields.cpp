// The user record's fields as text: each one set and shown at its offset,
// and the texts that do not fit.
#include <gtest/gtest.h>

#include "board/record_bytes.h"
#include "programs/trkuser/user_record_fields.h"

namespace torvik {
namespace {

// Writes text into a UserRecord with SetFieldText and reads it back with FieldText, checking the
// raw bytes as well as the text shown. FindRecordField supplies the field that both calls work on.
// The tests take the default text form, then the glyph form, then texts that must be refused. Each
// SetFieldText call gets this fixed day, so no result depends on the date of the run.
const Date kToday{6, 15, 2026};

TEST(UserRecordFields, EachFieldIsSetAtItsOffsetAndShownBack) {
  struct Case {
    const char* field;
    const char* text;
    std::size_t offset;
    std::string bytes;  // at the offset
    const char* shown;
  };
  // Numbers are stored low byte first: 300 is 0x012C, so minutes holds 2C 01. The date 12/31/96
  // packs as (16 << 9) | (12 << 5) | 31 = 0x219F, held in four bytes as 9F 21 00 00. Expected
  // bytes that contain a NUL are given a length, because a string built from the bare literal
  // would stop at it.
  const Case cases[] = {
      {"name", "Pat Caller", 0, std::string("Pat Caller\0", 11), "Pat Caller"},
      {"name", "J\\x94rg\\x1B[2J", 0, std::string("J\x94rg\x1b[2J\0", 9), "J\\x94rg\\x1B[2J"},
      {"phone", "613-555-1234", 93, std::string("613-555-1234\0", 13), "613-555-1234"},
      {"minutes", "300", 110, "\x2c\x01", "300"},
      {"emulation", "avatar", 133, "\x02", "2 (AVATAR)"},
      {"emulation", "7", 133, "\x07", "7"},
      {"verified-phone", "1-613-555-1234", 142, std::string("1-613-555-1234\0", 15), "1-613-555-1234"},
      {"priv", "65535", 404, "\xff\xff", "65535"},
      {"xp-priv", "30", 180, std::string("\x1e\0", 2), "30"},
      {"xp-date", "12/31/96", 182, std::string("\x9f\x21\0\0", 4), "12/31/1996"},
      {"xp-date", "0", 182, std::string(4, '\0'), "0"},
      {"xp-mins", "4294967295", 186, "\xff\xff\xff\xff", "4294967295"},
      {"xp-flag", "255", 190, "\xff", "255"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " " + c.text);
    UserRecord record = testing::PatternedRecord();
    // Copied before the write, so the loop below can catch a change outside the field; for
    // minutes, only bytes 110 and 111 may differ.
    const UserRecord before = record;
    const RecordField* field = FindRecordField(c.field);
    ASSERT_NE(field, nullptr);
    std::string error;
    ASSERT_TRUE(SetFieldText(record, *field, c.text, kToday, error)) << error;
    EXPECT_EQ(testing::RecordText(record).substr(c.offset, c.bytes.size()), c.bytes);
    // Every other byte is as it was (a text's bytes after its NUL included).
    for (std::size_t i = 0; i < UserRecord::kSize; ++i) {
      if (i < c.offset || i >= c.offset + c.bytes.size()) {
        ASSERT_EQ(record.bytes()[i], before.bytes()[i]) << i;
      }
    }
    EXPECT_EQ(FieldText(record, *field), c.shown);
  }
}

// For a UTF-8 terminal: the code page's 0x80-0xFE as characters, both ways;
// control bytes, a backslash and the no-break space 0xFF as before.
TEST(UserRecordFields, GlyphsShowAndTakeTheCodePagesLetters) {
  struct Case {
    std::string typed;
    std::string bytes;  // the name field's, to its NUL
    std::string shown;
  };
  // What is shown can differ from what was typed, since one byte has several spellings: the escape
  // for 0x94 comes back as the letter. In the last case 0xC3 is not followed by a continuation
  // byte, so it is stored as it stands and shown as the code page's glyph for it.
  const Case cases[] = {
      {"J\xC3\xB6rg", std::string("J\x94rg\0", 5), "J\xC3\xB6rg"},  // ö
      {"\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97", std::string("\xC9\xCD\xBB\0", 4),
       "\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97"},                       // ╔═╗
      {"\\x94\\xFF", std::string("\x94\xFF\0", 3), "\xC3\xB6\\xFF"},  // the escapes still work
      {"a\\\\b\\x1B", std::string("a\\b\x1b\0", 5), "a\\\\b\\x1B"},
      {"\xC3\x28", std::string("\xC3(\0", 3), "\xE2\x94\x9C("},  // no UTF-8 character: the byte as typed
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    UserRecord record;
    std::string error;
    const RecordField& name = *FindRecordField("name");
    ASSERT_TRUE(SetFieldText(record, name, c.typed, kToday, error, TextForm::kGlyphs)) << error;
    EXPECT_EQ(testing::RecordText(record).substr(0, c.bytes.size()), c.bytes);
    EXPECT_EQ(FieldText(record, name, TextForm::kGlyphs), c.shown);
  }
  UserRecord record;
  std::string error;
  // Unlike the stray 0xC3 above, this is a well-formed UTF-8 character, so it is refused rather
  // than stored as three bytes.
  EXPECT_FALSE(SetFieldText(record, *FindRecordField("name"), "\xE2\x82\xAC", kToday, error, TextForm::kGlyphs));
  EXPECT_EQ(error, "name: \xE2\x82\xAC is no character of code page 437 (a byte is written \\xNN)");
}

TEST(UserRecordFields, TextsThatDoNotFitAreRefused) {
  struct Case {
    const char* field;
    std::string text;
  };
  // 65536 and 256 are each one more than their field's bytes can hold. 1/33/26 must be caught
  // before packing: (1 << 5) + 33 is 65, the same as (2 << 5) + 1, so it would be stored as 2/1.
  // Packed years count from 1980, which rules out 1979.
  const Case cases[] = {{"name", std::string(36, 'x')},
                        {"name", "a\\x00b"},
                        {"name", "back\\slash"},
                        {"phone", "1-613-555-1234-5"},
                        {"minutes", "65536"},
                        {"minutes", "-1"},
                        {"priv", ""},
                        {"xp-flag", "256"},
                        {"emulation", "vt100"},
                        {"xp-date", "tomorrow"},
                        {"xp-date", "13/45/26"},
                        {"xp-date", "2/30/26"},
                        {"xp-date", "1/33/26"},
                        {"xp-date", "12/31/1979"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " " + c.text);
    UserRecord record;
    std::string error;
    EXPECT_FALSE(SetFieldText(record, *FindRecordField(c.field), c.text, kToday, error));
    EXPECT_FALSE(error.empty());
    // Compared with a fresh record, so a text refused after part of it was written fails here.
    EXPECT_EQ(record, UserRecord{});
  }
  EXPECT_EQ(FindRecordField("Name"), nullptr);
  // A stored 0 stands for no date; unpacked like the others it would read as month 0, day 0 of
  // 1980.
  EXPECT_EQ(FieldText(UserRecord{}, *FindRecordField("xp-date")), "0");
}

}  // namespace
}  // namespace torvik
