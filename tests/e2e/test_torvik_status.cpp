// The status line on row 25 of a real terminal: torvik runs in a detached
// tmux session of 80x25, whose screen the test reads back as it changes.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "test_torvik_process.h"

namespace torvik::e2e {
namespace {

std::string Shell(const std::string& command) {
  std::string output;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return output;
  char buffer[4096];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
  ::pclose(pipe);
  return output;
}

bool HaveTmux() { return Shell("command -v tmux").find("tmux") != std::string::npos; }

// A tmux server of our own (its own socket), ended with the test.
class TmuxSession {
 public:
  TmuxSession(const std::string& directory, const std::string& command) {
    socket_ = "torvik-e2e-" + std::to_string(::getpid());
    Shell(Tmux() + " new-session -d -s run -x 80 -y 25 \"cd '" + directory + "' && " + command +
          "; echo torvik-exit-\\$?; read line\"");
  }
  ~TmuxSession() { Shell(Tmux() + " kill-server 2>/dev/null"); }

  std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    std::istringstream lines(Shell(Tmux() + " capture-pane -p -t run"));
    for (std::string row; std::getline(lines, row);) rows.push_back(row);
    return rows;
  }
  void Keys(const std::string& keys) { Shell(Tmux() + " send-keys -t run " + keys); }

  // Reads the screen again and again until some row matches, within the limit.
  bool WaitForScreen(const std::regex& pattern, std::string& seen) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kGenerousMs);
    while (std::chrono::steady_clock::now() < deadline) {
      seen = Shell(Tmux() + " capture-pane -p -t run");
      if (std::regex_search(seen, pattern)) return true;
      ::poll(nullptr, 0, 50);
    }
    return false;
  }

  // Reads the screen again and again until the row matches, within the limit.
  bool WaitForRow(std::size_t row, const std::regex& pattern, std::string& seen) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kGenerousMs);
    while (std::chrono::steady_clock::now() < deadline) {
      std::vector<std::string> rows = Rows();
      seen = rows.size() >= row ? rows[row - 1] : std::string();
      if (std::regex_search(seen, pattern)) return true;
      ::poll(nullptr, 0, 50);  // the next look at a screen that changes on its own time
    }
    return false;
  }

 private:
  std::string Tmux() const { return "tmux -L " + socket_; }
  std::string socket_;
};

TEST(TorvikStatus, StatusLineOnRow25CountsDown) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  BoardTree board;
  board.WriteConfig();
  board.Write("max/lastuser.bbs", UserRecordBytes({.name = "Pat Caller", .minutes = 30}));
  TmuxSession session(board.root(), std::string(TORVIK_BIN_DIR) + "/torvik");

  std::string row;
  const std::regex status("^ Pat Caller {59}00:(30:00|29:[0-5][0-9]) *$");
  ASSERT_TRUE(session.WaitForRow(25, status, row)) << "row 25: [" << row << "]";
  // The clock moves on: another second is drawn in the same columns.
  const std::string shown = row.substr(70, 8);
  const std::regex later("^ Pat Caller {59}(?!" + shown + ")00:29:[0-5][0-9] *$");
  std::string next;
  ASSERT_TRUE(session.WaitForRow(25, later, next)) << "row 25: [" << next << "]";
  std::string prompt;
  ASSERT_TRUE(session.WaitForRow(6, std::regex("Press ENTER to return to system \\.\\.\\."), prompt))
      << "row 6: [" << prompt << "]";
  EXPECT_TRUE(session.Rows()[3].find("Verification denied from a local console.") != std::string::npos);

  session.Keys("Enter");
  std::string ended;
  EXPECT_TRUE(session.WaitForScreen(std::regex("torvik-exit-1"), ended)) << ended;
}

}  // namespace
}  // namespace torvik::e2e
