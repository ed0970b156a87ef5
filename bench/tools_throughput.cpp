// tools_throughput.cpp - how fast txt2scr and scr2txt stream a large file,
// next to cat copying the same file: MB/s of each and the ratio to cat.
//
// Usage: bench_tools_throughput [MiB]   (default 64)
// A source of that size is generated in a temporary directory (text lines
// with tilde colour codes, as a sysop writes them), compiled once to warm the
// page cache, then each program is timed three times and its best run kept.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int kRuns = 3;
constexpr double kBytesPerMegabyte = 1e6;

// Runs argv[0] in `directory` with standard output into `outputFile`; returns
// the wall-clock seconds, or a negative value when it did not end with 0.
double TimedRun(const std::vector<std::string>& arguments, const std::string& directory,
                const std::string& outputFile) {
  std::vector<std::string> copies(arguments);
  std::vector<char*> argv;
  for (std::string& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  auto end = std::chrono::steady_clock::now();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return std::chrono::duration<double>(end - start).count();
}

double BestOf(const std::vector<std::string>& arguments, const std::string& directory, const std::string& output) {
  double best = -1;
  for (int i = 0; i < kRuns; ++i) {
    double seconds = TimedRun(arguments, directory, output);
    if (seconds < 0) return -1;
    if (best < 0 || seconds < best) best = seconds;
  }
  return best;
}

std::uintmax_t WriteSource(const std::string& path, std::uintmax_t bytes) {
  std::ofstream out(path, std::ios::binary);
  std::string block;
  for (int i = 0; block.size() < (1u << 20); ++i) {
    block += "~" + std::to_string(i % 16) + "~Line " + std::to_string(i) +
             " of the caller's screen, ~14~yellow~7~ and grey, a ~~tilde~~ and \xB0\xB1\xB2 blocks.\r\n";
  }
  std::uintmax_t written = 0;
  while (written < bytes) {
    out.write(block.data(), static_cast<std::streamsize>(block.size()));
    written += block.size();
  }
  return written;
}

void Report(const char* what, std::uintmax_t bytes, double seconds, double catSeconds) {
  if (seconds < 0) {
    std::printf("%-8s failed\n", what);
    return;
  }
  std::printf("%-8s %8.1f MB/s  %6.3f s  %5.2f x cat\n", what, static_cast<double>(bytes) / kBytesPerMegabyte / seconds,
              seconds, catSeconds / seconds);
}

}  // namespace

int main(int argc, char** argv) {
  std::uintmax_t mebibytes = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 64;
  if (mebibytes == 0) mebibytes = 64;
  char pattern[] = "/tmp/torvik-bench-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return 1;
  std::string dir = pattern;
  std::string listDir = dir + "/list";
  fs::create_directories(listDir);
  std::string bin = TORVIK_BIN_DIR;

  std::uintmax_t sourceBytes = WriteSource(dir + "/BIG.TXT", mebibytes << 20);
  std::string progress = dir + "/progress";
  // One compile to warm the cache and to make the screen file for the lister.
  if (TimedRun({bin + "/txt2scr", "BIG"}, dir, progress) < 0) {
    std::printf("txt2scr failed\n");
    fs::remove_all(dir);
    return 1;
  }
  fs::copy_file(dir + "/BIG.SCR", listDir + "/BIG.SCR");
  std::uintmax_t screenBytes = fs::file_size(listDir + "/BIG.SCR");

  double catSource = BestOf({"cat", "BIG.TXT"}, dir, dir + "/copy");
  double compile = BestOf({bin + "/txt2scr", "BIG"}, dir, progress);
  double catScreen = BestOf({"cat", "BIG.SCR"}, listDir, listDir + "/copy");
  double list = BestOf({bin + "/scr2txt", "BIG"}, listDir, progress);

  std::printf("source %.1f MB, screen file %.1f MB, best of %d runs\n", static_cast<double>(sourceBytes) / kBytesPerMegabyte,
              static_cast<double>(screenBytes) / kBytesPerMegabyte, kRuns);
  Report("cat txt", sourceBytes, catSource, catSource);
  Report("txt2scr", sourceBytes, compile, catSource);
  Report("cat scr", screenBytes, catScreen, catScreen);
  Report("scr2txt", screenBytes, list, catScreen);
  std::printf("goal: txt2scr and scr2txt at least 0.50 x cat\n");
  fs::remove_all(dir);
  return 0;
}
