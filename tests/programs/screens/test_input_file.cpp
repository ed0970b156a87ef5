// Input files: only an ordinary file opens, and at once whatever the name holds.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "programs/screens/input_file.h"

namespace torvik {
namespace {

namespace fs = std::filesystem;

class InputFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/torvik-input-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
  }
  void TearDown() override { fs::remove_all(root_); }
  std::string root_;
};

TEST_F(InputFileTest, ReadsAnOrdinaryFileThroughALineReader) {
  std::ofstream(root_ + "/A.TXT", std::ios::binary) << "one\r\ntwo";
  InputFile input;
  ASSERT_TRUE(input.Open(root_ + "/A.TXT"));
  LineReader reader(input.Blocks());
  PString line;
  ASSERT_TRUE(reader.Next(line));
  EXPECT_EQ(line.str(), "one");
  ASSERT_TRUE(reader.Next(line));
  EXPECT_EQ(line.str(), "two");
  EXPECT_FALSE(reader.Next(line));
  EXPECT_FALSE(reader.Failed());
}

TEST_F(InputFileTest, RefusesWhatIsNoOrdinaryFileAtOnce) {
  ASSERT_EQ(mkfifo((root_ + "/FIFO.TXT").c_str(), 0600), 0);  // a blocking open would wait for a writer
  fs::create_directories(root_ + "/DIR.TXT");
  fs::create_symlink("/dev/zero", root_ + "/ZERO.TXT");  // a device that never ends
  for (const char* name : {"FIFO.TXT", "DIR.TXT", "ZERO.TXT", "MISSING.TXT"}) {
    InputFile input;
    EXPECT_FALSE(input.Open(root_ + "/" + name)) << name;
  }
}

}  // namespace
}  // namespace torvik
