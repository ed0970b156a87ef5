// A file's content replaced whole by a temporary file renamed over it.
#include "platform/replace_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace torvik {
namespace {

class ReplaceFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = ::testing::TempDir() + "replace_file_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(Path(name), std::ios::binary) << bytes;
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  mode_t Mode(const std::string& name) const {
    struct stat info {};
    ::stat(Path(name).c_str(), &info);
    return info.st_mode & 07777;
  }

  std::string dir_;
};

TEST_F(ReplaceFileTest, TheNewBytesTakeTheOldFilesPlaceAndPermissions) {
  Write("COUNTS", "old\r\n");
  ::chmod(Path("COUNTS").c_str(), 0640);
  EXPECT_EQ(ReplaceFile(Path("COUNTS"), Path("COUNTS.NEW"), "new\r\nlines\r\n"), ReplaceStatus::kReplaced);
  EXPECT_EQ(Read("COUNTS"), "new\r\nlines\r\n");
  EXPECT_EQ(Mode("COUNTS"), 0640u);
  EXPECT_FALSE(std::filesystem::exists(Path("COUNTS.NEW")));
  // Made new where there was none.
  EXPECT_EQ(ReplaceFile(Path("FRESH"), Path("FRESH.NEW"), ""), ReplaceStatus::kReplaced);
  EXPECT_EQ(Read("FRESH"), "");
}

// What a killed run left under the temporary name is removed, never written
// through: here a link to a file elsewhere, which keeps its bytes.
TEST_F(ReplaceFileTest, ALeftoverUnderTheTemporaryNameIsRemovedNotWrittenThrough) {
  Write("COUNTS", "old");
  Write("ELSEWHERE", "keep");
  std::filesystem::create_symlink(Path("ELSEWHERE"), Path("COUNTS.NEW"));
  EXPECT_EQ(ReplaceFile(Path("COUNTS"), Path("COUNTS.NEW"), "new"), ReplaceStatus::kReplaced);
  EXPECT_EQ(Read("COUNTS"), "new");
  EXPECT_EQ(Read("ELSEWHERE"), "keep");
  EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(Path("COUNTS"))));
}

TEST_F(ReplaceFileTest, AFailedReplaceLeavesTheOldFile) {
  Write("COUNTS", "old");
  // The rename cannot put a file over a directory that holds something.
  std::filesystem::create_directories(Path("DIR/inside"));
  EXPECT_EQ(ReplaceFile(Path("DIR"), Path("DIR.NEW"), "new"), ReplaceStatus::kWriteFailed);
  EXPECT_FALSE(std::filesystem::exists(Path("DIR.NEW")));
  EXPECT_EQ(ReplaceFile(Path("COUNTS"), Path("missing/COUNTS.NEW"), "new"), ReplaceStatus::kCannotCreate);
  EXPECT_EQ(Read("COUNTS"), "old");
}

}  // namespace
}  // namespace torvik
