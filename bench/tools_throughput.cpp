// tools_throughput.cpp - how fast txt2scr and scr2txt stream a large file,
// next to dd copying the same file: MB/s of each and the ratio to dd.
//
// Usage: bench_tools_throughput [MiB [BIN_DIR...]]   (default 64, the build's bin)
// A source of that size is generated in a temporary directory (text lines
// with tilde colour codes, as a sysop writes them), compiled once to warm the
// page cache, then every program is timed in each of seven rounds and its
// best run kept, with the user and system CPU time of that run. Each BIN_DIR
// given adds its txt2scr and scr2txt to the rounds, so that builds of two
// versions are timed side by side under the same load.
//
// The yardstick is dd with 256 KiB blocks: like the converters it read()s
// every byte into its own memory and write()s it out again, in blocks of the
// converters' size, but looks at none of them; dd with 1 MiB blocks, its
// best case, is timed beside it. (cat is no yardstick: it copies a file to a
// file inside the kernel, with copy_file_range(), and its bytes never reach
// it.) Goal: each converter at least 0.5 x dd.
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
constexpr std::uintmax_t kDefaultMebibytes = 64;
constexpr double kGoal = 0.5;       // of dd's speed
const char kDdBlock[] = "bs=256K";  // the converters' block size
const char kDdLargeBlock[] = "bs=1M";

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

// One program to time: what it is called in the report, how it is started,
// where, the file it makes, and the bytes it reads.
struct Contender {
  std::string label;
  std::vector<std::string> arguments;
  std::string directory;
  std::string product;  // removed before each run, so that no run pays for replacing the last one's file
  std::uintmax_t bytes = 0;
  const Contender* yardstick = nullptr;       // the dd run over the same file; none for dd itself
  const Contender* largeYardstick = nullptr;  // dd with 1 MiB blocks
  Timing best;
};

// kRuns rounds, each running every contender once in turn, so that a change
// in the machine's load falls on all of them alike; the best run of each counts.
void RunRounds(std::vector<Contender>& contenders, const std::string& progress) {
  for (int round = 0; round < kRuns; ++round) {
    for (Contender& c : contenders) {
      if (round != 0 && c.best.seconds < 0) continue;  // failed once: reported as failed
      fs::remove(c.product);
      Timing run = TimedRun(c.arguments, c.directory, progress);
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

void Report(const Contender& c) {
  if (c.best.seconds < 0) {
    std::printf("%-24s failed\n", c.label.c_str());
    return;
  }
  const Timing& run = c.best;
  std::printf("%-24s %7.1f MB/s  %6.3f s (user %5.3f, sys %5.3f)", c.label.c_str(),
              static_cast<double>(c.bytes) / kBytesPerMegabyte / run.seconds, run.seconds, run.user, run.system);
  if (c.yardstick != nullptr && c.yardstick->best.seconds > 0) {
    std::printf("  %4.2f x dd", c.yardstick->best.seconds / run.seconds);
  }
  if (c.largeYardstick != nullptr && c.largeYardstick->best.seconds > 0) {
    std::printf("  %4.2f x dd bs=1M", c.largeYardstick->best.seconds / run.seconds);
  }
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  std::uintmax_t mebibytes = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : kDefaultMebibytes;
  if (mebibytes == 0) mebibytes = kDefaultMebibytes;
  std::vector<std::string> bins;
  for (int i = 2; i < argc; ++i) bins.push_back(fs::absolute(argv[i]).string());
  if (bins.empty()) bins.push_back(TORVIK_BIN_DIR);

  char pattern[] = "/tmp/torvik-bench-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return 1;
  std::string dir = pattern;
  std::string listDir = dir + "/list";
  fs::create_directories(listDir);

  std::uintmax_t sourceBytes = WriteSource(dir + "/BIG.TXT", mebibytes << 20);
  std::string progress = dir + "/progress";
  // One compile to warm the cache and to make the screen file for the lister.
  if (TimedRun({bins.front() + "/txt2scr", "BIG"}, dir, progress).seconds < 0) {
    std::printf("txt2scr failed\n");
    fs::remove_all(dir);
    return 1;
  }
  fs::copy_file(dir + "/BIG.SCR", listDir + "/BIG.SCR");
  std::uintmax_t screenBytes = fs::file_size(listDir + "/BIG.SCR");

  // The dd runs first, so that the converters can point at them.
  std::vector<Contender> contenders;
  contenders.reserve(4 + 2 * bins.size());
  contenders.push_back({"dd .TXT",
                        {"dd", "if=BIG.TXT", "of=copy", kDdBlock, "status=none"},
                        dir,
                        dir + "/copy",
                        sourceBytes,
                        nullptr,
                        nullptr,
                        {}});
  contenders.push_back({"dd .SCR",
                        {"dd", "if=BIG.SCR", "of=copy", kDdBlock, "status=none"},
                        listDir,
                        listDir + "/copy",
                        screenBytes,
                        nullptr,
                        nullptr,
                        {}});
  contenders.push_back({"dd .TXT bs=1M",
                        {"dd", "if=BIG.TXT", "of=copy", kDdLargeBlock, "status=none"},
                        dir,
                        dir + "/copy",
                        sourceBytes,
                        nullptr,
                        nullptr,
                        {}});
  contenders.push_back({"dd .SCR bs=1M",
                        {"dd", "if=BIG.SCR", "of=copy", kDdLargeBlock, "status=none"},
                        listDir,
                        listDir + "/copy",
                        screenBytes,
                        nullptr,
                        nullptr,
                        {}});
  const Contender* ddSource = &contenders[0];
  const Contender* ddScreen = &contenders[1];
  const Contender* ddSourceLarge = &contenders[2];
  const Contender* ddScreenLarge = &contenders[3];
  for (const std::string& bin : bins) {
    std::string suffix = bins.size() == 1 ? "" : " " + bin;
    contenders.push_back({"txt2scr" + suffix,
                          {bin + "/txt2scr", "BIG"},
                          dir,
                          dir + "/BIG.SCR",
                          sourceBytes,
                          ddSource,
                          ddSourceLarge,
                          {}});
    contenders.push_back({"scr2txt" + suffix,
                          {bin + "/scr2txt", "BIG"},
                          listDir,
                          listDir + "/BIG.TXT",
                          screenBytes,
                          ddScreen,
                          ddScreenLarge,
                          {}});
  }
  RunRounds(contenders, progress);

  std::printf("source %.1f MB, screen file %.1f MB, best of %d rounds\n",
              static_cast<double>(sourceBytes) / kBytesPerMegabyte,
              static_cast<double>(screenBytes) / kBytesPerMegabyte, kRuns);
  for (const Contender& c : contenders) Report(c);
  std::printf("goal: txt2scr and scr2txt at least %.2f x dd\n", kGoal);
  fs::remove_all(dir);
  return 0;
}
