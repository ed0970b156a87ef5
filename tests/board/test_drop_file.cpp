// Reading the drop file whole, and writing it back by rename or in place.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <random>

#include "board/drop_file.h"
#include "fakes/door_user.h"
#include "fakes/file_size_limit.h"
#include "record_bytes.h"
#include "support/forked_child.h"
#include "temp_tree.h"

namespace torvik {
namespace {

using testing::PatternedRecord;
using testing::PutText;
using testing::RecordText;
using testing::TempTree;

mode_t ModeOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0);
  return info.st_mode & 07777;
}

std::size_t EntriesIn(const std::string& directory) {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(directory)) ++n;
  return n;
}

struct stat StatOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info;
}

constexpr uid_t kOtherUser = testing::kNobodyUser;
constexpr gid_t kOtherGroup = testing::kNobodyGroup;
using testing::AsDoorUser;  // a write as a door that the board starts under a user of its own
using testing::RunningAsRoot;

TEST(DropFile, RoundTripIsByteForByte) {
  TempTree tree;
  const UserRecord original = PatternedRecord();
  std::string path = tree.Write("max/lastuser.bbs", RecordText(original));
  UserRecord record;
  ASSERT_EQ(ReadDropFile(tree.Path("MAX/LASTUSER.BBS"), record), DropFileStatus::kRead);
  EXPECT_EQ(record, original);
  ASSERT_EQ(WriteDropFile(tree.Path("MAX/LASTUSER.BBS"), record), DropWriteStatus::kWritten);
  EXPECT_EQ(TempTree::ReadFile(path), RecordText(original));
}

// A file of more than one record is no drop file (USER.BBS named by a
// slip): refused before anything is written, and so is the user file itself
// under any name.
TEST(DropFile, ALongerFileAndTheUserFileAreRefused) {
  TempTree tree;
  const std::string users = RecordText(PatternedRecord()) + RecordText(UserRecord{}) + RecordText(PatternedRecord());
  tree.Write("max/USER.BBS", users);
  UserRecord record;
  EXPECT_EQ(ReadDropFile(tree.Path("max/USER.BBS"), record), DropFileStatus::kNotOneRecord);
  EXPECT_EQ(record, UserRecord{});
  EXPECT_EQ(ReadDropFile(tree.Write("ONE.BBS", RecordText(PatternedRecord()) + "x"), record),
            DropFileStatus::kNotOneRecord);
  EXPECT_EQ(DropFileMessage(DropFileStatus::kNotOneRecord, "\\MAX\\USER.BBS"),
            "Unable to use \\MAX\\USER.BBS as the drop file: it holds more than one 460-byte user record");

  tree.Write("max/LASTUSER.BBS", RecordText(PatternedRecord()));
  std::filesystem::create_hard_link(tree.Path("max/USER.BBS"), tree.Path("max/HARD.BBS"));
  std::filesystem::create_symlink("USER.BBS", tree.Path("max/LINKED.BBS"));
  EXPECT_TRUE(DropFileIsUserFile(tree.Path("MAX/user.bbs"), tree.Path("max/USER.BBS")));  // another spelling
  EXPECT_TRUE(DropFileIsUserFile(tree.Path("max/HARD.BBS"), tree.Path("max/USER.BBS")));
  EXPECT_TRUE(DropFileIsUserFile(tree.Path("max/LINKED.BBS"), tree.Path("max/USER.BBS")));
  EXPECT_FALSE(DropFileIsUserFile(tree.Path("max/LASTUSER.BBS"), tree.Path("max/USER.BBS")));
  EXPECT_EQ(DropFileIsUserFileMessage("\\MAX\\LINKED.BBS", "\\MAX\\USER.BBS"),
            "Unable to use \\MAX\\LINKED.BBS as the drop file: it is the user file \\MAX\\USER.BBS");
  EXPECT_EQ(tree.Read("max/USER.BBS"), users);
}

TEST(DropFile, PartialEmptyMissingAndDirectoryAreRefusedWhole) {
  TempTree tree;
  const UserRecord untouched = PatternedRecord();
  struct RefusedCase {
    std::string name;
    DropFileStatus status;
  };
  tree.Write("short.bbs", RecordText(PatternedRecord()).substr(0, 459));
  tree.Write("empty.bbs", "");
  tree.MakeDirectory("dir.bbs");
  ASSERT_EQ(::mkfifo(tree.Path("fifo.bbs").c_str(), 0600), 0);
  const RefusedCase cases[] = {
      {"short.bbs", DropFileStatus::kShortRecord},  {"empty.bbs", DropFileStatus::kShortRecord},
      {"missing.bbs", DropFileStatus::kCannotOpen}, {"dir.bbs", DropFileStatus::kCannotOpen},
      {"fifo.bbs", DropFileStatus::kCannotOpen},    {"/dev/zero", DropFileStatus::kCannotOpen}};
  for (const RefusedCase& c : cases) {
    UserRecord record = untouched;
    std::string path = c.name.front() == '/' ? c.name : tree.Path(c.name);
    EXPECT_EQ(ReadDropFile(path, record), c.status) << c.name;
    EXPECT_EQ(record, untouched) << c.name;  // nothing of a partial record is taken
  }
  EXPECT_EQ(tree.Read("short.bbs").size(), 459u);
  EXPECT_EQ(DropFileMessage(DropFileStatus::kShortRecord, "\\MAX\\LASTUSER.BBS"),
            "Unable to read a whole user record from \\MAX\\LASTUSER.BBS");
  EXPECT_EQ(DropFileMessage(DropFileStatus::kCannotOpen, "\\MAX\\LASTUSER.BBS"), "Unable to open \\MAX\\LASTUSER.BBS");
}

TEST(DropFile, WriteReplacesAtomicallyKeepingPermissionsAndLeavesNoTemporary) {
  TempTree tree;
  std::string directory = tree.MakeDirectory("max");
  std::string path = tree.Write("max/LASTUSER.BBS", std::string(UserRecord::kSize, 'o'));
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  struct stat before {};
  ASSERT_EQ(::stat(path.c_str(), &before), 0);

  UserRecord record = PatternedRecord();
  record.SetPriv(30);
  ASSERT_EQ(WriteDropFile(path, record), DropWriteStatus::kWritten);
  EXPECT_EQ(TempTree::ReadFile(path), RecordText(record));
  EXPECT_EQ(ModeOf(path), 0640u);
  EXPECT_EQ(EntriesIn(directory), 1u);
  struct stat after {};
  ASSERT_EQ(::stat(path.c_str(), &after), 0);
  EXPECT_NE(after.st_ino, before.st_ino);  // a new file renamed in, not rewritten in place
}

// A file that has grown past one record since it was read keeps what
// follows the record: written in place, though a rename could replace it.
TEST(DropFile, TheWriteBackNeverShortensAFile) {
  TempTree tree;
  const std::string tail = RecordText(UserRecord{}) + "more";
  std::string path = tree.Write("max/LASTUSER.BBS", RecordText(PatternedRecord()) + tail);
  const struct stat before = StatOf(path);
  UserRecord record = PatternedRecord();
  record.SetPriv(30);
  EXPECT_EQ(PlannedWriteBack(path), WriteBack::kWriteInPlace);
  ASSERT_EQ(WriteDropFile(path, record), DropWriteStatus::kWritten);
  EXPECT_EQ(TempTree::ReadFile(path), RecordText(record) + tail);
  EXPECT_EQ(StatOf(path).st_ino, before.st_ino);
  EXPECT_EQ(EntriesIn(tree.Path("max")), 1u);
}

// A disk too full for the record (a file-size limit of 100 bytes makes one):
// by the rename and in place, the board's record stays byte for byte as it
// was, no temporary file is left, and the write-back reports its failure.
TEST(DropFile, AWriteBackThatFailsLeavesTheRecordAsItWas) {
  TempTree tree;
  const std::string old = RecordText(PatternedRecord());
  const std::string renamed = tree.Write("renamed/LASTUSER.BBS", old);
  const std::string linked = tree.Write("linked/LASTUSER.BBS", old);
  std::filesystem::create_hard_link(linked, tree.Path("board.bbs"));
  ASSERT_EQ(PlannedWriteBack(renamed), WriteBack::kReplaceByRename);
  ASSERT_EQ(PlannedWriteBack(linked), WriteBack::kWriteInPlace);
  UserRecord record = PatternedRecord();
  record.SetPriv(30);
  PutText(record, UserRecord::kUserNameOffset, "Someone Else Entirely");
  for (const std::string& path : {renamed, linked}) {
    SCOPED_TRACE(path);
    {
      testing::FileSizeLimit limit(100);
      EXPECT_EQ(WriteDropFile(path, record), DropWriteStatus::kWriteFailed);
    }
    EXPECT_EQ(TempTree::ReadFile(path), old);
    EXPECT_EQ(EntriesIn(std::filesystem::path(path).parent_path().string()), 1u);
  }
  EXPECT_EQ(DropWriteMessage(DropWriteStatus::kWriteFailed, "\\MAX\\LASTUSER.BBS"),
            "Unable to write back \\MAX\\LASTUSER.BBS");
  // With room again, the record goes in.
  ASSERT_EQ(WriteDropFile(renamed, record), DropWriteStatus::kWritten);
  EXPECT_EQ(TempTree::ReadFile(renamed), RecordText(record));
}

TEST(DropFile, WriteThroughALinkReplacesTheTarget) {
  TempTree tree;
  std::string target = tree.Write("board/lastuser.bbs", RecordText(UserRecord{}));
  std::string link = tree.Path("LASTUSER.BBS");
  std::filesystem::create_symlink(target, link);
  UserRecord record = PatternedRecord();
  ASSERT_EQ(WriteDropFile(link, record), DropWriteStatus::kWritten);
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(TempTree::ReadFile(target), RecordText(record));
}

// The board's link whose target went while the door ran: the record goes
// where the link points, and the link stays; a loop is refused and left.
TEST(DropFile, ALinkWhoseTargetHasGoneIsWrittenThroughAndStaysALink) {
  TempTree tree;
  tree.MakeDirectory("nodes");
  const UserRecord record = PatternedRecord();
  for (const std::string& target : {tree.Path("nodes/absolute.bbs"), std::string("nodes/relative.bbs")}) {
    SCOPED_TRACE(target);
    const std::string link = tree.Path("LASTUSER.BBS");
    std::filesystem::remove(link);
    std::filesystem::create_symlink(target, link);
    ASSERT_EQ(WriteDropFile(link, record), DropWriteStatus::kWritten);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(TempTree::ReadFile(std::filesystem::path(target).is_absolute() ? target : tree.Path(target)),
              RecordText(record));
  }
  // Through a second link, itself pointing at the first.
  std::filesystem::remove(tree.Path("nodes/relative.bbs"));
  std::filesystem::create_symlink("LASTUSER.BBS", tree.Path("LASTUS01.BBS"));
  ASSERT_EQ(WriteDropFile(tree.Path("LASTUS01.BBS"), record), DropWriteStatus::kWritten);
  EXPECT_TRUE(std::filesystem::is_symlink(tree.Path("LASTUS01.BBS")));
  EXPECT_EQ(tree.Read("nodes/relative.bbs"), RecordText(record));

  std::filesystem::create_symlink("LOOP.BBS", tree.Path("LOOP.BBS"));
  EXPECT_NE(WriteDropFile(tree.Path("LOOP.BBS"), record), DropWriteStatus::kWritten);
  EXPECT_TRUE(std::filesystem::is_symlink(tree.Path("LOOP.BBS")));
}

TEST(DropFile, WriteCreatesAMissingFileAndFailsWithoutADirectory) {
  TempTree tree;
  UserRecord record = PatternedRecord();
  ASSERT_EQ(WriteDropFile(tree.Path("NEW.BBS"), record), DropWriteStatus::kWritten);
  EXPECT_EQ(tree.Read("NEW.BBS"), RecordText(record));
  EXPECT_NE(WriteDropFile(tree.Path("nodir/LASTUSER.BBS"), record), DropWriteStatus::kWritten);
  tree.MakeDirectory("adir.bbs");
  EXPECT_NE(WriteDropFile(tree.Path("adir.bbs"), record), DropWriteStatus::kWritten);
  EXPECT_TRUE(std::filesystem::is_directory(tree.Path("adir.bbs")));
  // A FIFO that no one reads: refused at once, and left a FIFO.
  ASSERT_EQ(::mkfifo(tree.Path("fifo.bbs").c_str(), 0600), 0);
  EXPECT_NE(WriteDropFile(tree.Path("fifo.bbs"), record), DropWriteStatus::kWritten);
  EXPECT_TRUE(std::filesystem::is_fifo(tree.Path("fifo.bbs")));
}

TEST(DropFile, RenameOnlyWhereTheNewFileKeepsTheOldOnesIdentity) {
  struct Case {
    const char* what;
    DropFileIdentity identity;
    WriteBack expected;
  };
  const Case cases[] = {
      {"our file, our directory", {}, WriteBack::kReplaceByRename},
      {"directory closed to us", {.directoryWritable = false}, WriteBack::kWriteInPlace},
      {"directory closed even to root", {.directoryWritable = false, .mayChown = true}, WriteBack::kWriteInPlace},
      {"a hard link", {.links = 2}, WriteBack::kWriteInPlace},
      {"a hard link, as root", {.links = 3, .mayChown = true}, WriteBack::kWriteInPlace},
      {"the board's owner", {.ownerIsOurs = false}, WriteBack::kWriteInPlace},
      {"the board's group", {.groupIsOurs = false}, WriteBack::kWriteInPlace},
      {"the board's, as root",
       {.ownerIsOurs = false, .groupIsOurs = false, .mayChown = true},
       WriteBack::kReplaceByRename},
  };
  for (const Case& c : cases) EXPECT_EQ(ChooseWriteBack(c.identity), c.expected) << c.what;
}

TEST(DropFile, WritableFileInADirectoryClosedToTheDoorIsWrittenInPlace) {
  TempTree tree;
  std::string directory = tree.MakeDirectory("max");
  std::string path = tree.Write("max/LASTUS01.BBS", RecordText(UserRecord{}) + "old tail");
  ASSERT_EQ(::chmod(tree.root().c_str(), 0755), 0);
  ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
  ASSERT_EQ(::chmod(directory.c_str(), 0555), 0);
  const struct stat before = StatOf(path);

  UserRecord record = PatternedRecord();
  EXPECT_TRUE(AsDoorUser([&] { return WriteDropFile(path, record) == DropWriteStatus::kWritten; }));
  ASSERT_EQ(::chmod(directory.c_str(), 0755), 0);
  EXPECT_EQ(TempTree::ReadFile(path), RecordText(record) + "old tail");  // never shortened
  const struct stat after = StatOf(path);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_uid, before.st_uid);
  EXPECT_EQ(after.st_mode, before.st_mode);
  EXPECT_EQ(EntriesIn(directory), 1u);
}

TEST(DropFile, HardLinkedFileIsWrittenInPlaceAndBothNamesSeeTheRecord) {
  TempTree tree;
  std::string path = tree.Write("max/LASTUSER.BBS", RecordText(UserRecord{}));
  std::string other = tree.Path("board/node1.bbs");
  std::filesystem::create_directories(tree.Path("board"));
  std::filesystem::create_hard_link(path, other);
  const struct stat before = StatOf(path);

  UserRecord record = PatternedRecord();
  ASSERT_EQ(WriteDropFile(path, record), DropWriteStatus::kWritten);
  EXPECT_EQ(TempTree::ReadFile(path), RecordText(record));
  EXPECT_EQ(TempTree::ReadFile(other), RecordText(record));
  const struct stat after = StatOf(path);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_nlink, 2u);
  EXPECT_EQ(EntriesIn(tree.Path("max")), 1u);
}

TEST(DropFile, AnotherUsersFileKeepsItsOwner) {
  if (!RunningAsRoot()) GTEST_SKIP() << "files of another user can only be made as root";
  TempTree tree;
  ASSERT_EQ(::chmod(tree.root().c_str(), 0755), 0);
  UserRecord record = PatternedRecord();

  // Root may hand the new file to the board's user: replaced, owner and mode carried.
  std::string boards = tree.Write("boards/LASTUSER.BBS", RecordText(UserRecord{}));
  ASSERT_EQ(::chown(boards.c_str(), kOtherUser, kOtherGroup), 0);
  ASSERT_EQ(::chmod(boards.c_str(), 0640), 0);
  const struct stat boardsBefore = StatOf(boards);
  ASSERT_EQ(WriteDropFile(boards, record), DropWriteStatus::kWritten);
  const struct stat boardsAfter = StatOf(boards);
  EXPECT_NE(boardsAfter.st_ino, boardsBefore.st_ino);
  EXPECT_EQ(boardsAfter.st_uid, kOtherUser);
  EXPECT_EQ(boardsAfter.st_gid, kOtherGroup);
  EXPECT_EQ(ModeOf(boards), 0640u);
  EXPECT_EQ(TempTree::ReadFile(boards), RecordText(record));

  // A door running as nobody in a directory open to all may not give a new
  // file to root: the file is written in place and stays root's.
  std::string directory = tree.MakeDirectory("open");
  ASSERT_EQ(::chmod(directory.c_str(), 0777), 0);
  std::string roots = tree.Write("open/LASTUSER.BBS", RecordText(UserRecord{}));
  ASSERT_EQ(::chmod(roots.c_str(), 0666), 0);
  const struct stat rootsBefore = StatOf(roots);
  EXPECT_TRUE(AsDoorUser([&] { return WriteDropFile(roots, record) == DropWriteStatus::kWritten; }));
  const struct stat rootsAfter = StatOf(roots);
  EXPECT_EQ(rootsAfter.st_ino, rootsBefore.st_ino);
  EXPECT_EQ(rootsAfter.st_uid, 0u);
  EXPECT_EQ(TempTree::ReadFile(roots), RecordText(record));
  EXPECT_EQ(EntriesIn(directory), 1u);
}

TEST(DropFile, TheTemporaryFileHasOneNameAndAStaleOneIsReplaced) {
  TempTree tree;
  std::string directory = tree.MakeDirectory("max");
  std::string path = tree.Write("max/LASTUS01.BBS", RecordText(UserRecord{}));
  // Left by a run killed between its write and its rename.
  tree.Write("max/.LASTUS01.BBS.torvik-tmp", "half a record");
  UserRecord record = PatternedRecord();
  ASSERT_EQ(WriteDropFile(path, record), DropWriteStatus::kWritten);
  EXPECT_EQ(TempTree::ReadFile(path), RecordText(record));
  EXPECT_EQ(EntriesIn(directory), 1u);

  // A directory under that name cannot be removed: the record goes in place.
  tree.MakeDirectory("max/.LASTUS01.BBS.torvik-tmp");
  const struct stat before = StatOf(path);
  record.SetPriv(30);
  ASSERT_EQ(WriteDropFile(path, record), DropWriteStatus::kWritten);
  EXPECT_EQ(TempTree::ReadFile(path), RecordText(record));
  EXPECT_EQ(StatOf(path).st_ino, before.st_ino);
}

// A door killed at any moment of its write-back leaves the board the old
// record or the new one, whole, and at most the one temporary file: by the
// rename (a directory of its own) and in place (a hard-linked file).
TEST(DropFile, AKillDuringTheWriteBackLeavesAWholeRecord) {
  constexpr int kChildStartMs = 30000;  // generous: the machine may be busy
  TempTree tree;
  UserRecord first = PatternedRecord();
  UserRecord second = first;
  second.SetPriv(30);
  second.SetMinutesLeft(0);
  const std::string renamed = tree.Write("renamed/LASTUS01.BBS", RecordText(first));
  const std::string linked = tree.Write("linked/LASTUS01.BBS", RecordText(first));
  std::filesystem::create_hard_link(linked, tree.Path("board.bbs"));
  std::mt19937 random(2026);  // the moments of the kills, the same on every run
  for (const std::string& path : {renamed, linked}) {
    SCOPED_TRACE(path);
    bool sawSecond = false;  // the writer got as far as a whole write-back
    for (int kill = 0; kill < 60; ++kill) {
      // The child says when its first write-back is whole, so that a loaded
      // machine that is slow to run it still sees it reach the second record.
      int ready[2];
      ASSERT_EQ(::pipe(ready), 0);
      const pid_t pid = ::fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        ::close(ready[0]);
        WriteDropFile(path, second);
        const char done = 1;
        if (::write(ready[1], &done, 1) != 1) ::_exit(1);
        for (unsigned n = 1;; ++n) WriteDropFile(path, n % 2 == 0 ? second : first);
      }
      testing::ForkedChild child(pid);
      ::close(ready[1]);
      pollfd wait{ready[0], POLLIN, 0};
      const bool started = ::poll(&wait, 1, kChildStartMs) == 1;
      ::close(ready[0]);
      ASSERT_TRUE(started) << "the writer never finished its first write-back";
      ::usleep(std::uniform_int_distribution<useconds_t>(0, 3000)(random));
      ASSERT_TRUE(child.Kill());
      const std::string left = TempTree::ReadFile(path);
      ASSERT_TRUE(left == RecordText(first) || left == RecordText(second)) << "torn after kill " << kill;
      ASSERT_LE(EntriesIn(std::filesystem::path(path).parent_path().string()), 2u);
      sawSecond = sawSecond || left == RecordText(second);
    }
    EXPECT_TRUE(sawSecond);
  }
  EXPECT_EQ(TempTree::ReadFile(tree.Path("board.bbs")), TempTree::ReadFile(linked));
}

}  // namespace
}  // namespace torvik
