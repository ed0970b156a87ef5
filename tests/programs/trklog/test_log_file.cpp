// A log read as it stands: whole lines only, the torn rest apart, long
// lines cut, and a log that another process appends to while it is read.
#include "programs/trklog/log_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "board/temp_tree.h"
#include "platform/regular_file.h"
#include "support/forked_child.h"

namespace torvik {
namespace {

using testing::TempTree;

std::vector<std::string> Lines(const std::string& path, LogFileRead& read) {
  std::vector<std::string> lines;
  read = ReadLogFile(path, [&](std::string_view line) { lines.emplace_back(line); });
  return lines;
}

TEST(LogFile, WholeLinesAndTheTornRest) {
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> lines;
    std::string torn;
  };
  const std::string longLine(kMostLineBytes + 10, 'x');
  const Case cases[] = {
      {"empty", "", {}, ""},
      {"CR LF, with the empty line after a Close", "+ a\r\n\r\n+ b\r\n", {"+ a", "", "+ b"}, ""},
      {"LF alone", "+ a\n+ b\n", {"+ a", "+ b"}, ""},
      {"a line not yet whole", "+ a\r\n+ 05 Mar 09:0", {"+ a"}, "+ 05 Mar 09:0"},
      {"a CR before the LF has come", "+ a\r\n+ b\r", {"+ a"}, "+ b\r"},
      {"a lone CR is inside its line", "+ a\rb\r\n", {"+ a\rb"}, ""},
      {"a line past the bound, cut", longLine + "\r\n+ b\r\n", {std::string(kMostLineBytes, 'x'), "+ b"}, ""},
  };
  for (const Case& c : cases) {
    TempTree tree;
    const std::string path = tree.Write("TORVIK.LOG", c.bytes);
    LogFileRead read;
    EXPECT_EQ(Lines(path, read), c.lines) << c.what;
    EXPECT_TRUE(read.opened) << c.what;
    EXPECT_EQ(read.torn, c.torn) << c.what;
  }
}

TEST(LogFile, OnlyARegularFileIsRead) {
  TempTree tree;
  LogFileRead read;
  Lines(tree.MakeFifo("TORVIK.LOG"), read);  // would wait for a writer for ever
  EXPECT_FALSE(read.opened);
  EXPECT_EQ(read.error, ENXIO);
  Lines(tree.Path("missing.log"), read);
  EXPECT_FALSE(read.opened);
  EXPECT_EQ(read.error, ENOENT);
}

// A node appends lines, one write each, while the log is read over and
// over: every read gives whole lines of the node's, in order, and at most
// the start of the next one as torn; the last read gives them all. Half-way
// the node stops in the middle of a line until a read has seen it so.
TEST(LogFile, ALogBeingAppendedToIsReadWithoutHarm) {
  TempTree tree;
  const std::string path = tree.Write("TORV01.LOG", "");
  constexpr int kLines = 4000;
  auto lineOf = [](int i) {
    return "+ 05 Mar 09:07:03 TRK  User supplied number: " + std::string(static_cast<std::size_t>(i % 50), '5') +
           std::to_string(i);
  };
  int halfway[2];
  int goOn[2];
  ASSERT_EQ(::pipe(halfway), 0);
  ASSERT_EQ(::pipe(goOn), 0);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    FileDescriptor log = OpenForAppend(path);
    for (int i = 0; i < kLines; ++i) {
      const std::string line = lineOf(i) + "\r\n";
      if (i == kLines / 2) {
        // Its first 20 bytes, then the pause, then the rest.
        char byte = 0;
        if (!WriteFully(log.get(), line.substr(0, 20)) || ::write(halfway[1], "h", 1) != 1 ||
            ::read(goOn[0], &byte, 1) != 1 || !WriteFully(log.get(), line.substr(20))) {
          ::_exit(1);
        }
        continue;
      }
      if (!AppendWhole(log.get(), line)) ::_exit(1);
    }
    ::_exit(0);
  }
  testing::ForkedChild node(pid);
  char byte = 0;
  ASSERT_EQ(::read(halfway[0], &byte, 1), 1);
  LogFileRead read;
  std::vector<std::string> lines = Lines(path, read);
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(kLines / 2));
  EXPECT_EQ(read.torn, lineOf(kLines / 2).substr(0, 20));
  ASSERT_EQ(::write(goOn[1], "g", 1), 1);

  std::size_t seen = lines.size();
  bool ended = false;
  while (!ended) {
    int code = 0;
    ended = node.Ended(code);  // one more read after the end
    if (ended) {
      ASSERT_EQ(code, 0);
    }
    lines = Lines(path, read);
    ASSERT_GE(lines.size(), seen);
    for (std::size_t i = 0; i < lines.size(); ++i) ASSERT_EQ(lines[i], lineOf(static_cast<int>(i)));
    if (!read.torn.empty()) {
      const std::string next = lineOf(static_cast<int>(lines.size())) + "\r\n";
      ASSERT_EQ(next.substr(0, read.torn.size()), read.torn);
    }
    seen = lines.size();
  }
  EXPECT_EQ(seen, static_cast<std::size_t>(kLines));
  EXPECT_EQ(read.torn, "");
  for (int fd : {halfway[0], halfway[1], goOn[0], goOn[1]}) ::close(fd);
}

}  // namespace
}  // namespace torvik
