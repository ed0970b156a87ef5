// Output files replaced whole: what is written arrives whole and in order,
// the old file stays as it was until the new one is finished, and a failed or
// abandoned file leaves nothing of its own behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fakes/door_user.h"
#include "fakes/file_size_limit.h"
#include "programs/screens/output_file.h"

namespace torvik {
namespace {

namespace fs = std::filesystem;
using testing::FileSizeLimit;

class OutputFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/torvik-output-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    path_ = root_ + "/OUT.SCR";
  }
  void TearDown() override { fs::remove_all(root_); }
  std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Every name in the test's directory, the hidden ones too.
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(root_)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string root_;
  std::string path_;
};

TEST_F(OutputFileTest, WritesEveryByteInOrderAcrossBlocks) {
  std::string expected;
  {
    OutputFile out;
    ASSERT_TRUE(out.Create(path_));
    for (int i = 0; i < 20000; ++i) {
      std::string line = "line " + std::to_string(i) + "\r\n";
      out.Write(line);
      expected += line;
    }
    std::string big(3 * OutputFile::kBlockSize + 5, 'z');
    out.Write(big);
    expected += big;
    out.Write("end");
    expected += "end";
    EXPECT_TRUE(out.Finish());
  }
  EXPECT_EQ(Read(path_), expected);
  EXPECT_EQ(Names(), std::vector<std::string>{"OUT.SCR"});
}

TEST_F(OutputFileTest, TheOldFileStaysUntilTheNewOneIsFinished) {
  std::ofstream(path_) << "an older and longer content";
  fs::permissions(path_, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  OutputFile out;
  ASSERT_TRUE(out.Create(path_));
  out.Write("new");
  EXPECT_EQ(Read(path_), "an older and longer content");
  ASSERT_TRUE(out.Finish());
  EXPECT_EQ(Read(path_), "new");
  EXPECT_EQ(fs::status(path_).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(Names(), std::vector<std::string>{"OUT.SCR"});
}

TEST_F(OutputFileTest, AnAbandonedFileLeavesTheOldOneAndNothingElse) {
  for (bool before : {false, true}) {
    if (before) std::ofstream(path_) << "old";
    {
      OutputFile out;
      ASSERT_TRUE(out.Create(path_));
      out.Write(std::string(2 * OutputFile::kBlockSize, 'h'));  // a block may be on its way to the disk
    }
    EXPECT_EQ(Names(), before ? std::vector<std::string>{"OUT.SCR"} : std::vector<std::string>{});
    if (before) {
      EXPECT_EQ(Read(path_), "old");
    }
  }
}

TEST_F(OutputFileTest, AWriteErrorFailsTheFinishAndKeepsTheOldFile) {
  // Past the limit within the first block (written by Finish) and after
  // several (written while the next one is filled).
  for (std::size_t size : {std::size_t{5000}, 3 * OutputFile::kBlockSize + 5}) {
    std::ofstream(path_) << "old";
    OutputFile out;
    ASSERT_TRUE(out.Create(path_));
    FileSizeLimit limit(4096);
    out.Write(std::string(size, 'z'));
    EXPECT_FALSE(out.Finish()) << size;
    EXPECT_EQ(Read(path_), "old") << size;
    EXPECT_EQ(Names(), std::vector<std::string>{"OUT.SCR"}) << size;
  }
}

TEST_F(OutputFileTest, ReplacesTheFileThatALinkLeadsTo) {
  fs::create_directories(root_ + "/shared");
  std::ofstream(root_ + "/shared/INTRO.SCR") << "old";
  fs::create_symlink(root_ + "/shared/INTRO.SCR", path_);
  OutputFile out;
  ASSERT_TRUE(out.Create(path_));
  out.Write("new");
  ASSERT_TRUE(out.Finish());
  EXPECT_TRUE(fs::is_symlink(path_));
  EXPECT_EQ(Read(root_ + "/shared/INTRO.SCR"), "new");
}

TEST_F(OutputFileTest, RefusesWhatIsNoOrdinaryFileWithoutOpeningIt) {
  ASSERT_EQ(mkfifo((root_ + "/FIFO.SCR").c_str(), 0600), 0);  // opening it would wait for a reader
  fs::create_directories(root_ + "/DIR.SCR");
  fs::create_symlink("/dev/null", root_ + "/DEV.SCR");
  fs::create_symlink(root_ + "/gone", root_ + "/DANGLING.SCR");
  for (const char* name : {"FIFO.SCR", "DIR.SCR", "DEV.SCR", "DANGLING.SCR", "missing/OUT.SCR"}) {
    OutputFile out;
    EXPECT_FALSE(out.Create(root_ + "/" + name)) << name;
  }
  EXPECT_EQ(Names(), (std::vector<std::string>{"DANGLING.SCR", "DEV.SCR", "DIR.SCR", "FIFO.SCR"}));
}

// Root may write any file: as root the refusal is tried as nobody, whom the
// bits bind, in a directory open to all: only the file's own bits refuse.
TEST_F(OutputFileTest, RefusesAFileThatMayNotBeWritten) {
  std::ofstream(path_) << "read-only";
  fs::permissions(path_, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  fs::permissions(root_, fs::perms::all);
  EXPECT_TRUE(testing::AsDoorUser([&] {
    OutputFile out;
    return !out.Create(path_);
  }));
  EXPECT_EQ(Read(path_), "read-only");
  EXPECT_EQ(Names(), std::vector<std::string>{"OUT.SCR"});  // no temporary left beside it
}

}  // namespace
}  // namespace torvik
