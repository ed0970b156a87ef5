// The duplicate scan of USER.BBS.
#include <gtest/gtest.h>

#include <string>

#include "board/user_file.h"
#include "record_bytes.h"
#include "temp_tree.h"

namespace torvik {
namespace {

using testing::Caller;
using testing::CallerRecord;
using testing::RecordText;
using testing::TempTree;

// Joins the callers' records back to back, in the order given, with nothing before, between or
// after them. That order decides which holder counts as the first.
std::string UserFile(std::initializer_list<Caller> callers) {
  std::string bytes;
  for (const Caller& c : callers) bytes += RecordText(CallerRecord(c));
  return bytes;
}

TEST(UserFile, FindsTheFirstRecordHoldingTheNumberExactly) {
  TempTree tree;
  // The Sysop record's empty number gives the empty query below a field that would equal it if
  // empty values were compared.
  std::string path = tree.Write("USER.BBS", UserFile({{.name = "Sysop", .verifiedPhone = ""},
                                                      {.name = "First Holder", .verifiedPhone = "1-416-555-0199"},
                                                      {.name = "Second Holder", .verifiedPhone = "1-416-555-0199"}}));
  DuplicateResult found = FindDuplicatePhone(path, "1-416-555-0199");
  EXPECT_EQ(found.scan, DuplicateScan::kFound);
  EXPECT_EQ(found.userName, "First Holder");
  // One digit short and one digit too many both miss, so the whole field is compared and not a
  // prefix of either side.
  EXPECT_EQ(FindDuplicatePhone(path, "1-416-555-019").scan, DuplicateScan::kNotFound);
  EXPECT_EQ(FindDuplicatePhone(path, "1-416-555-01990").scan, DuplicateScan::kNotFound);
  EXPECT_EQ(FindDuplicatePhone(path, "").scan, DuplicateScan::kNotFound);  // empty fields never match
}

// An empty file opens and holds no records, so it gives kNotFound; a missing file or a directory
// gives kCannotOpen.
TEST(UserFile, EmptyMissingAndPartialTail) {
  TempTree tree;
  EXPECT_EQ(FindDuplicatePhone(tree.Write("EMPTY.BBS", ""), "1-416-555-0199").scan, DuplicateScan::kNotFound);
  EXPECT_EQ(FindDuplicatePhone(tree.Path("MISSING.BBS"), "1-416-555-0199").scan, DuplicateScan::kCannotOpen);
  EXPECT_EQ(FindDuplicatePhone(tree.MakeDirectory("DIR.BBS"), "1-416-555-0199").scan, DuplicateScan::kCannotOpen);

  // A whole record, then the first 200 bytes of one that holds the number.
  std::string tail = RecordText(CallerRecord({.name = "Torn", .verifiedPhone = "1-416-555-0199"})).substr(0, 200);
  // The number's field ends at byte 180, so the 200-byte fragment holds the number whole. It goes
  // unfound because its record is incomplete, while the whole record before it still counts.
  std::string path = tree.Write("TORN.BBS", UserFile({{.name = "Whole", .verifiedPhone = "1-613-555-1234"}}) + tail);
  EXPECT_EQ(FindDuplicatePhone(path, "1-416-555-0199").scan, DuplicateScan::kNotFound);
  EXPECT_EQ(FindDuplicatePhone(path, "1-613-555-1234").userName, "Whole");
}

// Caller i holds the number ending in 1000 + i, so 3499 belongs to User2499, the last whole
// record, and 3500 to nobody. The other lookups land on records 64, 1023 and 1024, at or beside
// powers of two, where a scan that reads in blocks could skip or repeat a record.
TEST(UserFile, ScansPastManyBlocks) {
  TempTree tree;
  std::string bytes;
  for (int i = 0; i < 2500; ++i)
    bytes += RecordText(
        CallerRecord({.name = "User" + std::to_string(i), .verifiedPhone = "1-613-555-" + std::to_string(1000 + i)}));
  std::string path = tree.Write("USER.BBS", bytes + "partial");
  EXPECT_EQ(FindDuplicatePhone(path, "1-613-555-3499").userName, "User2499");
  EXPECT_EQ(FindDuplicatePhone(path, "1-613-555-2023").userName, "User1023");
  EXPECT_EQ(FindDuplicatePhone(path, "1-613-555-2024").userName, "User1024");
  EXPECT_EQ(FindDuplicatePhone(path, "1-613-555-1064").userName, "User64");
  EXPECT_EQ(FindDuplicatePhone(path, "1-613-555-3500").scan, DuplicateScan::kNotFound);
}

// The number's field is 38 bytes at offset 142; one that fills it has no NUL.
TEST(UserFile, AFieldFilledToItsLastByteHoldsTheWholeNumber) {
  TempTree tree;
  const std::string full = "1-416-555-0199 extension 1234567890123";  // 38 bytes
  std::string record = RecordText(CallerRecord({.name = "Full", .verifiedPhone = ""}));
  // Exactly 38 bytes replace 38, so the record keeps its length and the fields after this one stay
  // at their offsets.
  record.replace(142, 38, full);
  std::string path = tree.Write("USER.BBS", record);
  EXPECT_EQ(FindDuplicatePhone(path, PString(full)).userName, "Full");
  // The number without its last byte must miss, which shows that byte 38 is compared too. The next
  // query is one byte longer than the field and must not be cut down to fit it.
  EXPECT_EQ(FindDuplicatePhone(path, PString(full.substr(0, 37))).scan, DuplicateScan::kNotFound);
  EXPECT_EQ(FindDuplicatePhone(path, PString(full + "4")).scan, DuplicateScan::kNotFound);
}

}  // namespace
}  // namespace torvik
