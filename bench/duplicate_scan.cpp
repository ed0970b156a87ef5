// duplicate_scan - the scan for a number already verified on another
// caller's record, over a USER.BBS of 1,000,000 records (460 MB), against a
// plain read of the same file in 1 MiB blocks that looks at no byte: what is
// left over is the scan's own work. The file is read once first, so both
// are timed with it in the page cache; the number is on no record, so the
// scan reads to the end. Best of five of each, taken in turn.
//
//   bench_duplicate_scan [RECORDS]     (default 1000000)
//
// Goal: the scan within 1.2 x the plain read.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "board/user_file.h"
#include "board/user_record.h"

namespace {

using namespace torvik;
using Clock = std::chrono::steady_clock;

constexpr int kRounds = 5;
constexpr double kGoal = 1.2;
constexpr std::size_t kReadBlock = 1 << 20;

bool WriteUserFile(const std::string& path, long records) {
  FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) return false;
  std::vector<unsigned char> record(UserRecord::kSize, 0);
  for (long i = 0; i < records; ++i) {
    std::snprintf(reinterpret_cast<char*>(record.data()), 36, "Caller %ld", i);
    std::snprintf(reinterpret_cast<char*>(record.data() + UserRecord::kVerifiedPhoneOffset), 20, "1-613-%03ld-%04ld",
                  i / 10000 % 1000, i % 10000);
    if (std::fwrite(record.data(), record.size(), 1, out) != 1) return false;
  }
  return std::fclose(out) == 0;
}

double PlainRead(const std::string& path) {
  const auto start = Clock::now();
  const int fd = ::open(path.c_str(), O_RDONLY);
  std::vector<char> block(kReadBlock);
  while (::read(fd, block.data(), block.size()) > 0) {
  }
  ::close(fd);
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double Scan(const std::string& path) {
  const auto start = Clock::now();
  const DuplicateResult result = FindDuplicatePhone(path, PString("1-999-555-0000"));
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  return result.scan == DuplicateScan::kNotFound ? seconds : -1;
}

}  // namespace

int main(int argc, char** argv) {
  const long records = argc > 1 ? std::max(1L, std::atol(argv[1])) : 1000000;
  char dir[] = "/tmp/torvik-users-XXXXXX";
  if (::mkdtemp(dir) == nullptr) return 1;
  const std::string path = std::string(dir) + "/USER.BBS";
  if (!WriteUserFile(path, records)) {
    std::printf("cannot write %s\n", path.c_str());
    return 1;
  }
  PlainRead(path);  // into the page cache
  double read = 1e9;
  double scan = 1e9;
  for (int round = 0; round < kRounds; ++round) {
    read = std::min(read, PlainRead(path));
    const double s = Scan(path);
    if (s < 0) {
      std::printf("the scan found a number that no record holds\n");
      return 1;
    }
    scan = std::min(scan, s);
  }
  ::unlink(path.c_str());
  ::rmdir(dir);
  const double mb = static_cast<double>(records) * UserRecord::kSize / 1e6;
  const double ratio = scan / read;
  std::printf("duplicate scan of %ld records (%.0f MB), best of %d:\n", records, mb, kRounds);
  std::printf("  scan %.3f s (%.0f MB/s)   plain read %.3f s (%.0f MB/s)   scan / read %.2f   goal at most %.1f %s\n",
              scan, mb / scan, read, mb / read, ratio, kGoal, ratio <= kGoal ? "met" : "NOT met");
  return ratio <= kGoal ? 0 : 1;
}
