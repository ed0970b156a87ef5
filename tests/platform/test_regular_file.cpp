// Opening only regular files, without ever blocking in open(); the owning descriptor.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "fakes/file_size_limit.h"
#include "platform/regular_file.h"

namespace torvik {
namespace {

class RegularFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = ::testing::TempDir() + "regular_file_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    std::ofstream(Path("file"), std::ios::binary) << "abc";
    ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
    std::filesystem::create_directory(Path("dir"));
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  std::string dir_;
};

bool IsBlocking(const FileDescriptor& file) { return (::fcntl(file.get(), F_GETFL) & O_NONBLOCK) == 0; }

TEST_F(RegularFileTest, EveryKindOfFileThatIsNotRegularIsRefusedAtOnce) {
  struct Refused {
    const char* what;
    std::string path;
    std::function<FileDescriptor(const std::string&)> open;
    int error;
  };
  auto read = [](const std::string& p) { return OpenRegularFile(p, O_RDONLY); };
  auto readWrite = [](const std::string& p) { return OpenRegularFile(p, O_RDWR); };
  auto replace = [](const std::string& p) { return OpenRegularFile(p, O_WRONLY | O_CREAT | O_TRUNC); };
  auto append = [](const std::string& p) { return OpenForAppend(p); };
  const Refused cases[] = {
      // A FIFO that no one writes or reads: open() would wait for the peer for ever.
      {"fifo read", Path("fifo"), read, ENXIO},        {"fifo read-write", Path("fifo"), readWrite, ENXIO},
      {"fifo replace", Path("fifo"), replace, ENXIO},  {"fifo append", Path("fifo"), append, ENXIO},
      {"directory read", Path("dir"), read, EISDIR},   {"directory append", Path("dir"), append, EISDIR},
      {"device read", "/dev/null", read, ENXIO},       {"device append", "/dev/null", append, ENXIO},
      {"missing read", Path("missing"), read, ENOENT}, {"missing directory append", Path("nodir/file"), append, ENOENT},
  };
  for (const Refused& c : cases) {
    errno = 0;
    FileDescriptor file = c.open(c.path);
    EXPECT_FALSE(file) << c.what;
    EXPECT_EQ(errno, c.error) << c.what << ": " << std::strerror(errno);
  }
  EXPECT_TRUE(std::filesystem::is_fifo(Path("fifo")));
  EXPECT_FALSE(std::filesystem::exists(Path("missing")));
}

TEST_F(RegularFileTest, AFifoWithAPeerIsRefusedToo) {
  // A peer holding both ends: an open without O_NONBLOCK would succeed here
  // and the first read would then wait for ever.
  FileDescriptor peer(::open(Path("fifo").c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
  ASSERT_TRUE(peer);
  ASSERT_EQ(::write(peer.get(), "x", 1), 1);
  EXPECT_FALSE(OpenRegularFile(Path("fifo"), O_RDONLY));
  EXPECT_FALSE(OpenForAppend(Path("fifo")));
  EXPECT_EQ(errno, ENXIO);
}

TEST_F(RegularFileTest, ARegularFileOpensForBlockingIo) {
  FileDescriptor file = OpenRegularFile(Path("file"), O_RDONLY);
  ASSERT_TRUE(file);
  EXPECT_TRUE(IsBlocking(file));
  char bytes[8] = {};
  EXPECT_EQ(ReadFully(file.get(), bytes, sizeof bytes), 3);
  EXPECT_STREQ(bytes, "abc");

  // Through a symbolic link, as a board's files often are.
  std::filesystem::create_symlink(Path("file"), Path("link"));
  EXPECT_TRUE(OpenRegularFile(Path("link"), O_RDONLY));
  EXPECT_FALSE(OpenRegularFile(Path("link"), O_RDONLY | O_NOFOLLOW));
}

TEST_F(RegularFileTest, AppendCreatesAMissingFileAndAddsAtTheEnd) {
  mode_t mask = ::umask(022);
  FileDescriptor created = OpenForAppend(Path("new.log"), 0640);
  ::umask(mask);
  ASSERT_TRUE(created);
  EXPECT_TRUE(IsBlocking(created));
  EXPECT_TRUE(WriteFully(created.get(), "one\r\n"));
  struct stat info {};
  ASSERT_EQ(::fstat(created.get(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);

  FileDescriptor again = OpenForAppend(Path("new.log"));
  ASSERT_TRUE(again);
  EXPECT_TRUE(WriteFully(again.get(), "two\r\n"));
  std::ifstream in(Path("new.log"), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "one\r\ntwo\r\n");
}

// A full disk, as a file-size limit makes one: a line that does not fit
// whole leaves nothing of itself, and what fits still goes in.
TEST_F(RegularFileTest, AnAppendGoesInWholeOrLeavesNothing) {
  std::ofstream(Path("list.cfg"), std::ios::binary) << std::string(90, 'o') << "\r\n";
  FileDescriptor file = OpenForAppend(Path("list.cfg"));
  ASSERT_TRUE(file);
  {
    testing::FileSizeLimit limit(100);
    errno = 0;
    EXPECT_FALSE(AppendWhole(file.get(), "1-416-555-0199\r\n"));  // 8 of its 16 bytes would fit
    EXPECT_EQ(errno, EFBIG);
    EXPECT_TRUE(AppendWhole(file.get(), "1-416-\r\n"));
    EXPECT_FALSE(AppendWhole(file.get(), "9\r\n"));  // no room at all
  }
  std::ifstream in(Path("list.cfg"), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), std::string(90, 'o') + "\r\n1-416-\r\n");
}

TEST_F(RegularFileTest, WriteAtAnOffsetLeavesThePositionAndTheRest) {
  FileDescriptor file = OpenRegularFile(Path("file"), O_RDWR);
  ASSERT_TRUE(file);
  EXPECT_TRUE(WriteFullyAt(file.get(), "XY", 2, 1));
  EXPECT_EQ(::lseek(file.get(), 0, SEEK_CUR), 0);
  char bytes[4] = {};
  EXPECT_EQ(ReadFully(file.get(), bytes, 3), 3);
  EXPECT_STREQ(bytes, "aXY");
}

TEST_F(RegularFileTest, TheDescriptorClosesItselfAndMovesWhole) {
  int raw = -1;
  {
    FileDescriptor file = OpenRegularFile(Path("file"), O_RDONLY);
    raw = file.get();
    ASSERT_GE(raw, 0);
    EXPECT_NE(::fcntl(raw, F_GETFD) & FD_CLOEXEC, 0);
    FileDescriptor moved = std::move(file);
    EXPECT_FALSE(file);  // NOLINT(bugprone-use-after-move): the moved-from state is the point
    EXPECT_EQ(moved.get(), raw);
    FileDescriptor other;
    other = std::move(moved);
    EXPECT_EQ(other.get(), raw);
  }
  EXPECT_EQ(::fcntl(raw, F_GETFD), -1);  // closed when its owner went

  FileDescriptor file = OpenRegularFile(Path("file"), O_RDONLY);
  int released = file.Release();
  EXPECT_FALSE(file);
  EXPECT_TRUE(file.Close());  // nothing held, nothing to fail
  EXPECT_EQ(::close(released), 0);
}

}  // namespace
}  // namespace torvik
