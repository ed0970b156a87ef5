// Block-buffered output files: what is written arrives whole, and a failed or
// abandoned file is not left behind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tools/output_file.h"

namespace torvik {
namespace {

namespace fs = std::filesystem;

// Runs the output file against real files in a fresh directory per test, and against /dev/full for
// failures. A file goes through Create, any number of Write calls and Finish; Write is not checked
// here, so Finish has to report trouble from earlier writes. Letting the object go without Finish
// removes the file.
class OutputFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X characters, so this must be a writable array.
    char pattern[] = "/tmp/torvik-output-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
  }
  void TearDown() override { fs::remove_all(root_); }
  std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::string root_;
};

TEST_F(OutputFileTest, WritesEveryByteInOrderAcrossBlocks) {
  std::string path = root_ + "/OUT.SCR";
  std::string expected;
  {
    OutputFile out;
    ASSERT_TRUE(out.Create(path));
    for (int i = 0; i < 20000; ++i) {
      std::string line = "line " + std::to_string(i) + "\r\n";
      out.Write(line);
      expected += line;
    }
    // Longer than three blocks and not a multiple of the block size, so one call crosses several
    // block ends and leaves a partly filled block.
    std::string big(3 * OutputFile::kBlockSize + 5, 'z');
    out.Write(big);
    expected += big;
    out.Write("end");
    expected += "end";
    EXPECT_TRUE(out.Finish());
  }
  // Read after the object is gone, so its destructor is shown to keep a finished file.
  EXPECT_EQ(Read(path), expected);
}

TEST_F(OutputFileTest, ReplacesAnExistingFile) {
  std::string path = root_ + "/OUT.SCR";
  // The temporary stream closes at the end of this statement, so the old content is on disk before
  // Create runs.
  std::ofstream(path) << "an older and longer content";
  OutputFile out;
  ASSERT_TRUE(out.Create(path));
  out.Write("new");
  ASSERT_TRUE(out.Finish());
  EXPECT_EQ(Read(path), "new");
}

TEST_F(OutputFileTest, AnAbandonedFileIsRemoved) {
  std::string path = root_ + "/OUT.SCR";
  {
    OutputFile out;
    ASSERT_TRUE(out.Create(path));
    out.Write("half");
  }
  EXPECT_FALSE(fs::exists(path));
}

TEST_F(OutputFileTest, AFullDiskFailsTheFinishAndKeepsTheDevice) {
  OutputFile out;
  ASSERT_TRUE(out.Create("/dev/full"));
  out.Write("no room");
  EXPECT_FALSE(out.Finish());
  struct stat info;
  // Removing a failed file must not extend to a device node.
  EXPECT_EQ(stat("/dev/full", &info), 0);
}

TEST_F(OutputFileTest, AWriteFailingWhileTheNextBlockIsFilledFailsTheFinish) {
  OutputFile out;
  ASSERT_TRUE(out.Create("/dev/full"));
  // More than one block, so writing may fail before Finish is called; the error must be kept until
  // then.
  out.Write(std::string(3 * OutputFile::kBlockSize + 5, 'z'));
  EXPECT_FALSE(out.Finish());
}

TEST_F(OutputFileTest, CannotCreateInAMissingDirectory) {
  OutputFile out;
  EXPECT_FALSE(out.Create(root_ + "/missing/OUT.SCR"));
}

}  // namespace
}  // namespace torvik
