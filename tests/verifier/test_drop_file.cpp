// Reading the drop file whole, and writing it back atomically.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "record_bytes.h"
#include "temp_tree.h"
#include "verifier/drop_file.h"

namespace torvik {
namespace {

using testing::PatternedRecord;
using testing::RecordText;
using testing::TempTree;

// Checks reading one user record from a file and writing it back by replacement. The tests put the
// bytes of a patterned record into a temporary tree, then compare both the record and the raw
// file. ModeOf and EntriesIn look at what a replacement leaves behind: the permissions and the
// number of files.
mode_t ModeOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0);
  // The mask drops the file type bits and keeps the permission bits with set-id and sticky.
  return info.st_mode & 07777;
}

// The iterator leaves out "." and "..", so a directory holding one file counts 1 and a forgotten
// temporary makes it 2.
std::size_t EntriesIn(const std::string& directory) {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(directory)) ++n;
  return n;
}

TEST(DropFile, RoundTripIsByteForByte) {
  TempTree tree;
  const UserRecord original = PatternedRecord();
  std::string path = tree.Write("max/lastuser.bbs", RecordText(original));
  UserRecord record;
  // The file was created in lower case and is asked for in upper case, so the lookup has to ignore
  // case. The last check reads the original path, which shows that the write reached the same file
  // and made no second one.
  ASSERT_EQ(ReadDropFile(tree.Path("MAX/LASTUSER.BBS"), record), DropFileStatus::kRead);
  EXPECT_EQ(record, original);
  ASSERT_TRUE(WriteDropFile(tree.Path("MAX/LASTUSER.BBS"), record));
  EXPECT_EQ(TempTree::ReadFile(path), RecordText(original));
}

TEST(DropFile, ReadsTheFirstRecordOfALongerFile) {
  TempTree tree;
  const UserRecord original = PatternedRecord();
  // Bytes after the first record are no error for reading.
  tree.Write("LASTUSER.BBS", RecordText(original) + "trailing bytes");
  UserRecord record;
  ASSERT_EQ(ReadDropFile(tree.Path("LASTUSER.BBS"), record), DropFileStatus::kRead);
  EXPECT_EQ(record, original);
}

TEST(DropFile, PartialEmptyMissingAndDirectoryAreRefusedWhole) {
  TempTree tree;
  const UserRecord untouched = PatternedRecord();
  struct RefusedCase {
    std::string name;
    DropFileStatus status;
  };
  // 459 bytes are too few for a record. An empty file gets the same status, while a directory
  // counts as one that cannot be opened.
  tree.Write("short.bbs", RecordText(PatternedRecord()).substr(0, 459));
  tree.Write("empty.bbs", "");
  tree.MakeDirectory("dir.bbs");
  const RefusedCase cases[] = {{"short.bbs", DropFileStatus::kShortRecord},
                               {"empty.bbs", DropFileStatus::kShortRecord},
                               {"missing.bbs", DropFileStatus::kCannotOpen},
                               {"dir.bbs", DropFileStatus::kCannotOpen}};
  for (const RefusedCase& c : cases) {
    UserRecord record = untouched;
    EXPECT_EQ(ReadDropFile(tree.Path(c.name), record), c.status) << c.name;
    EXPECT_EQ(record, untouched) << c.name;  // nothing of a partial record is taken
  }
  // A refused read leaves the file as it was.
  EXPECT_EQ(tree.Read("short.bbs").size(), 459u);
  EXPECT_EQ(DropFileMessage(DropFileStatus::kShortRecord, "\\MAX\\LASTUSER.BBS"),
            "Unable to read a whole user record from \\MAX\\LASTUSER.BBS");
  EXPECT_EQ(DropFileMessage(DropFileStatus::kCannotOpen, "\\MAX\\LASTUSER.BBS"),
            "Unable to open \\MAX\\LASTUSER.BBS");
}

TEST(DropFile, WriteReplacesAtomicallyKeepingPermissionsAndLeavesNoTemporary) {
  TempTree tree;
  std::string directory = tree.MakeDirectory("max");
  std::string path = tree.Write("max/LASTUSER.BBS", std::string(1000, 'o'));  // longer than a record
  // Set by hand so that the umask does not decide the mode. A new file takes the old one's place,
  // so the permissions have to be carried over to it.
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  struct stat before {};
  ASSERT_EQ(::stat(path.c_str(), &before), 0);

  UserRecord record = PatternedRecord();
  record.SetPriv(30);
  ASSERT_TRUE(WriteDropFile(path, record));
  EXPECT_EQ(TempTree::ReadFile(path), RecordText(record));  // truncated to the one record
  EXPECT_EQ(ModeOf(path), 0640u);
  // The one entry left is the drop file itself; the temporary went away with the rename.
  EXPECT_EQ(EntriesIn(directory), 1u);
  struct stat after {};
  ASSERT_EQ(::stat(path.c_str(), &after), 0);
  EXPECT_NE(after.st_ino, before.st_ino);  // a new file renamed in, not rewritten in place
}

TEST(DropFile, WriteThroughALinkReplacesTheTarget) {
  TempTree tree;
  std::string target = tree.Write("board/lastuser.bbs", RecordText(UserRecord{}));
  std::string link = tree.Path("LASTUSER.BBS");
  std::filesystem::create_symlink(target, link);
  UserRecord record = PatternedRecord();
  ASSERT_TRUE(WriteDropFile(link, record));
  // A rename onto the link's own path would turn the link into a plain file and leave the target
  // old, so the link has to be followed before replacing.
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(TempTree::ReadFile(target), RecordText(record));
}

TEST(DropFile, WriteCreatesAMissingFileAndFailsWithoutADirectory) {
  TempTree tree;
  UserRecord record = PatternedRecord();
  ASSERT_TRUE(WriteDropFile(tree.Path("NEW.BBS"), record));
  EXPECT_EQ(tree.Read("NEW.BBS"), RecordText(record));
  // The directory is not created on demand, so the write fails.
  EXPECT_FALSE(WriteDropFile(tree.Path("nodir/LASTUSER.BBS"), record));
  tree.MakeDirectory("adir.bbs");
  // A directory standing at the path is refused and must still be there afterwards.
  EXPECT_FALSE(WriteDropFile(tree.Path("adir.bbs"), record));
  EXPECT_TRUE(std::filesystem::is_directory(tree.Path("adir.bbs")));
}

}  // namespace
}  // namespace torvik
