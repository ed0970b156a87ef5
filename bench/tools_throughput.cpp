// tools_throughput.cpp - how fast txt2scr and scr2txt stream a large file,
// next to cat copying the same file: MB/s of each and the ratio to cat.
//
// Usage: bench_tools_throughput [MiB]   (default 64)
// A source of that size is generated in a temporary directory (text lines
// with tilde colour codes, as a sysop writes them), compiled once to warm the
// page cache, then every program is timed in each of seven rounds and its
// best run kept, with the user and system CPU time of that run.
//
// GNU cat copies a file to a file with copy_file_range(), inside the kernel,
// without the file's bytes ever reaching it; the converters must read every
// byte into their own memory and write it back. So a second reference is
// printed: dd with 64 KiB blocks, a plain read()/write() copier, the floor
// of any program that looks at the bytes it copies.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/time.h>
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

constexpr int kRuns = 7;
constexpr double kBytesPerMegabyte = 1e6;

struct Timing {
  double seconds = -1;  // wall clock; negative when the program failed
  double user = 0;
  double system = 0;
};

double Seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; }

// Runs argv[0] in `directory` with standard output into `outputFile`.
Timing TimedRun(const std::vector<std::string>& arguments, const std::string& directory,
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
  Timing timing;
  if (spawned != 0) return timing;
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  auto end = std::chrono::steady_clock::now();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return timing;
  timing.seconds = std::chrono::duration<double>(end - start).count();
  timing.user = Seconds(usage.ru_utime);
  timing.system = Seconds(usage.ru_stime);
  return timing;
}

// One program to time: how it is started, where, and the file it makes.
struct Contender {
  std::vector<std::string> arguments;
  std::string directory;
  std::string output;   // its standard output
  std::string product;  // removed before each run, so that no run pays for replacing the last one's file
  Timing best;
};

// kRuns rounds, each running every contender once in turn, so that a change
// in the machine's load falls on all of them alike; the best run of each counts.
void RunRounds(std::vector<Contender>& contenders) {
  for (int round = 0; round < kRuns; ++round) {
    for (Contender& c : contenders) {
      if (round != 0 && c.best.seconds < 0) continue;  // failed once: reported as failed
      fs::remove(c.product);
      Timing run = TimedRun(c.arguments, c.directory, c.output);
      if (run.seconds < 0) {
        c.best = run;
        continue;
      }
      if (c.best.seconds < 0 || run.seconds < c.best.seconds) c.best = run;
    }
  }
}

std::uintmax_t WriteSource(const std::string& path, std::uintmax_t bytes) {
  std::ofstream out(path, std::ios::binary);
  std::string block;
  for (int i = 0; block.size() < (1u << 20); ++i) {
    block.append("~").append(std::to_string(i % 16)).append("~Line ").append(std::to_string(i));
    block.append(" of the caller's screen, ~14~yellow~7~ and grey, a ~~tilde~~ and \xB0\xB1\xB2 blocks.\r\n");
  }
  std::uintmax_t written = 0;
  while (written < bytes) {
    out.write(block.data(), static_cast<std::streamsize>(block.size()));
    written += block.size();
  }
  return written;
}

void Report(const char* what, std::uintmax_t bytes, const Timing& run, const Timing& cat, const Timing& dd) {
  if (run.seconds < 0) {
    std::printf("%-9s failed\n", what);
    return;
  }
  std::printf("%-9s %7.1f MB/s  %6.3f s (user %5.3f, sys %5.3f)  %4.2f x cat  %4.2f x dd\n", what,
              static_cast<double>(bytes) / kBytesPerMegabyte / run.seconds, run.seconds, run.user, run.system,
              cat.seconds / run.seconds, dd.seconds / run.seconds);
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
  if (TimedRun({bin + "/txt2scr", "BIG"}, dir, progress).seconds < 0) {
    std::printf("txt2scr failed\n");
    fs::remove_all(dir);
    return 1;
  }
  fs::copy_file(dir + "/BIG.SCR", listDir + "/BIG.SCR");
  std::uintmax_t screenBytes = fs::file_size(listDir + "/BIG.SCR");

  const std::string copy = dir + "/copy";
  const std::string listCopy = listDir + "/copy";
  std::vector<Contender> contenders{
      {{"cat", "BIG.TXT"}, dir, copy, copy, {}},
      {{"dd", "if=BIG.TXT", "of=copy", "bs=64K", "status=none"}, dir, progress, copy, {}},
      {{bin + "/txt2scr", "BIG"}, dir, progress, dir + "/BIG.SCR", {}},
      {{"cat", "BIG.SCR"}, listDir, listCopy, listCopy, {}},
      {{"dd", "if=BIG.SCR", "of=copy", "bs=64K", "status=none"}, listDir, progress, listCopy, {}},
      {{bin + "/scr2txt", "BIG"}, listDir, progress, listDir + "/BIG.TXT", {}},
  };
  RunRounds(contenders);
  const Timing& catSource = contenders[0].best;
  const Timing& ddSource = contenders[1].best;
  const Timing& compile = contenders[2].best;
  const Timing& catScreen = contenders[3].best;
  const Timing& ddScreen = contenders[4].best;
  const Timing& list = contenders[5].best;

  std::printf("source %.1f MB, screen file %.1f MB, best of %d rounds\n", static_cast<double>(sourceBytes) / kBytesPerMegabyte,
              static_cast<double>(screenBytes) / kBytesPerMegabyte, kRuns);
  Report("cat .TXT", sourceBytes, catSource, catSource, ddSource);
  Report("dd .TXT", sourceBytes, ddSource, catSource, ddSource);
  Report("txt2scr", sourceBytes, compile, catSource, ddSource);
  Report("cat .SCR", screenBytes, catScreen, catScreen, ddScreen);
  Report("dd .SCR", screenBytes, ddScreen, catScreen, ddScreen);
  Report("scr2txt", screenBytes, list, catScreen, ddScreen);
  std::printf("goal: txt2scr and scr2txt at least 0.50 x cat\n");
  fs::remove_all(dir);
  return 0;
}
