// The 460-byte Maximus record: fields at their offsets, everything else carried.
#include <gtest/gtest.h>

#include "board/user_record.h"
#include "record_bytes.h"

namespace torvik {
namespace {

using testing::PatternedRecord;
using testing::PutText;

// Multi-byte numbers are stored low byte first: 0x45 at offset 110 and 0x04 at 111 read as 0x0445.
// The date takes four bytes, so 9F 21 00 00 from offset 182 reads as 0x219F.
TEST(UserRecord, ReadsFieldsLittleEndianAtTheirOffsets) {
  UserRecord record = PatternedRecord();
  PutText(record, 0, "Pat Caller");
  PutText(record, 93, "613-555-1234");
  PutText(record, 142, "1-613-555-1234");
  record.bytes()[110] = 0x45;
  record.bytes()[111] = 0x04;
  record.bytes()[133] = 2;
  record.bytes()[404] = 0x34;
  record.bytes()[405] = 0x12;
  record.bytes()[182] = 0x9F;
  record.bytes()[183] = 0x21;
  record.bytes()[184] = 0x00;
  record.bytes()[185] = 0x00;
  EXPECT_EQ(record.UserName(), "Pat Caller");
  EXPECT_EQ(record.Phone(), "613-555-1234");
  EXPECT_EQ(record.VerifiedPhone(), "1-613-555-1234");
  EXPECT_EQ(record.MinutesLeft(), 0x0445);
  EXPECT_EQ(record.Emulation(), 2);
  EXPECT_EQ(record.Priv(), 0x1234);
  EXPECT_EQ(record.XpDate(), 0x219Fu);
}

// Sets several fields on a copy, checks the bytes each setter wrote, then compares the rest of the
// record with the untouched original.
TEST(UserRecord, WritesChangeOnlyTheirBytes) {
  const UserRecord original = PatternedRecord();
  UserRecord record = original;
  record.SetPriv(0xBEEF);
  record.SetXpPriv(0x1E00);
  record.SetXpDate(0x0000219F);
  record.SetXpMins(0xFF);
  record.SetXpFlag(0x5A);
  record.SetMinutesLeft(0);
  record.SetVerifiedPhone("1-416-555-0199");

  // Compares consecutive bytes starting at offset; the offset moves along with the list, so a
  // failure names the exact byte.
  auto expectBytes = [&](std::size_t offset, std::initializer_list<int> bytes) {
    for (int b : bytes) {
      EXPECT_EQ(record.bytes()[offset], b) << "offset " << offset;
      ++offset;
    }
  };
  expectBytes(404, {0xEF, 0xBE});
  expectBytes(180, {0x00, 0x1E});
  expectBytes(182, {0x9F, 0x21, 0x00, 0x00});
  // The minutes fill four bytes, so a small value must also clear the three above it.
  expectBytes(186, {0xFF, 0x00, 0x00, 0x00});
  expectBytes(190, {0x5A});
  expectBytes(110, {0x00, 0x00});
  std::string phone = "1-416-555-0199";
  for (std::size_t i = 0; i < phone.size(); ++i) EXPECT_EQ(record.bytes()[142 + i], phone[i]);
  EXPECT_EQ(record.bytes()[142 + 14], 0);

  // Every byte outside the written ones is the original's.
  for (std::size_t i = 0; i < UserRecord::kSize; ++i) {
    // Offsets 180 to 190 form one run: privilege 2 bytes, date 4, minutes 4, flag 1. For the phone
    // only the 14 characters and the NUL at 156 count as written, so the bytes from 157 to 179
    // must keep their old content.
    bool written =
        (i >= 404 && i < 406) || (i >= 180 && i < 191) || (i >= 110 && i < 112) || (i >= 142 && i <= 142 + 14);
    if (!written) {
      EXPECT_EQ(record.bytes()[i], original.bytes()[i]) << "offset " << i;
    }
  }
}

TEST(UserRecord, VerifiedPhoneStaysWithinItsField) {
  UserRecord record = PatternedRecord();
  // This field starts at offset 180, right behind the phone's last byte, so a phone written too
  // long would change it first.
  const std::uint16_t xpPriv = record.XpPriv();
  record.SetVerifiedPhone(PString(std::string(60, '9')));
  // The setter keeps 37 of the 60 digits and spends the field's last byte, offset 179, on the NUL.
  EXPECT_EQ(record.VerifiedPhone(), PString(std::string(37, '9')));
  EXPECT_EQ(record.bytes()[142 + 37], 0);
  EXPECT_EQ(record.XpPriv(), xpPriv);
}

// With no NUL to stop at, each text must end at its own width: 36 for the name, 15 for the phone
// and 38 for the verified number. Reading can thus return 38 characters although the setter stores
// at most 37.
TEST(UserRecord, TextsStopAtTheirField) {
  UserRecord record;
  for (std::size_t i = 0; i < 93; ++i) record.bytes()[i] = 'N';  // no NUL in the name
  for (std::size_t i = 93; i < 142; ++i) record.bytes()[i] = 'P';
  for (std::size_t i = 142; i < 180; ++i) record.bytes()[i] = 'V';
  EXPECT_EQ(record.UserName(), PString(std::string(36, 'N')));
  EXPECT_EQ(record.Phone(), PString(std::string(15, 'P')));
  EXPECT_EQ(record.VerifiedPhone(), PString(std::string(38, 'V')));
  EXPECT_EQ(record.NameIn30Columns(), PString(std::string(30, 'N')));

  UserRecord shortName;
  // A short name is padded with blanks to 30 columns, just as a long one is cut there.
  PutText(shortName, 0, "Al");
  EXPECT_EQ(shortName.NameIn30Columns(), PString("Al" + std::string(28, ' ')));
}

}  // namespace
}  // namespace torvik
