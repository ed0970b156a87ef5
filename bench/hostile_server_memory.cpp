// hostile_server_memory - the memory and the CPU of the built torvik while an
// RFC 2217 server floods it with requests and never reads the answers: NOP
// over and over, DO 5 over and over, DO and DONT of an option in turn, empty
// SIGNATURE requests; and how soon SIGTERM (SIGHUP in one round) ends it.
//
// For each flood torvik runs for the given seconds (5 by default) at its
// first prompt while the server sends, from a thread of its own, as fast as
// torvik takes the bytes; then it is signalled. Prints the requests taken,
// torvik's CPU time over those seconds as a share of one core, its peak
// resident memory (VmHWM) and the time from the signal to its exit with the
// record handed back. The yardstick, measured in the same run, is a plain
// reader that takes the DO 5 flood as it comes (recv() into a block, the
// bytes looked at by nothing): what the flood costs a program that reads
// whatever arrives. Goals: CPU under 5% of a core, the exit within 1 s, the
// peak within a few megabytes of a quiet run (left unbounded, the answers
// grew to gigabytes in seconds; left unpaced, the reads took a whole core and
// held off the signal).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "e2e/test_torvik_process.h"
#include "fakes/rfc2217_test_server.h"

namespace {

using namespace torvik::e2e;
using torvik::Rfc2217TestServer;
using Bytes = Rfc2217TestServer::Bytes;
using Clock = std::chrono::steady_clock;

constexpr long kGoalKiB = 16 * 1024;
constexpr double kCpuGoal = 0.05;
constexpr double kExitGoalSeconds = 1.0;

// A field of /proc/PID/status in KiB (VmHWM, VmRSS), or -1.
long StatusKiB(pid_t pid, const std::string& field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with(field + ":")) return std::atol(line.c_str() + field.size() + 1);
  }
  return -1;
}

// User and system CPU seconds of a process so far (fields 14 and 15 of
// /proc/PID/stat, after the command's closing parenthesis), or -1.
double CpuSeconds(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  const std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const std::size_t close = text.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(text.substr(close + 2));  // field 3 on
  std::string field;
  long user = 0;
  long system = 0;
  for (int number = 3; number <= 15 && fields >> field; ++number) {
    if (number == 14) user = std::atol(field.c_str());
    if (number == 15) system = std::atol(field.c_str());
  }
  return static_cast<double>(user + system) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

double ThreadCpuSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_THREAD, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

struct Flood {
  bool ran = false;
  std::size_t taken = 0;
  double cpuShare = 0;  // of one core, over the flood's seconds
  long peakKiB = -1;
  double exitSeconds = 0;
  bool handedBack = false;  // exit 1, the record as it was given
};

Flood Run(const Bytes& request, double seconds, int signal) {
  BoardTree board;
  board.WriteConfig();
  const std::string record = UserRecordBytes({.emulation = 1});
  board.Write("max/lastuser.bbs", record);
  Rfc2217TestServer server;
  TorvikProcess torvik(board.root(), {"-P1", "-B38400"}, {{"TORVIK_COM1", server.Url()}});
  Flood flood;
  if (!server.Accept(kGenerousMs)) return flood;
  if (!request.empty()) server.StartFlood(request, static_cast<int>(seconds * 1000) + kGenerousMs);
  if (!torvik.WaitFor("Enter your telephone number: ")) return flood;
  const double cpuBefore = CpuSeconds(torvik.pid());
  const auto start = Clock::now();
  // Keeps the console read: torvik must not wait on its own terminal.
  while (SecondsSince(start) < seconds) torvik.WaitFor("\x01never shown", 50);
  flood.cpuShare = (CpuSeconds(torvik.pid()) - cpuBefore) / SecondsSince(start);
  flood.peakKiB = StatusKiB(torvik.pid(), "VmHWM");
  flood.taken = server.FloodSent();
  const auto signalled = Clock::now();
  torvik.Signal(signal);
  const int exitCode = torvik.WaitExit();
  flood.exitSeconds = SecondsSince(signalled);
  flood.handedBack = exitCode == 1 && board.Read("max/lastuser.bbs") == record;
  if (!request.empty()) server.AwaitFloodEnd();
  flood.ran = true;
  return flood;
}

// The yardstick: a plain reader's CPU share of one core, taking the flood as it comes.
double PlainReaderShare(const Bytes& request, double seconds) {
  Rfc2217TestServer server;
  const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(std::atoi(server.Address().port.c_str())));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (client < 0 || ::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || !server.Accept()) {
    if (client >= 0) ::close(client);
    return -1;
  }
  server.StartFlood(request, static_cast<int>(seconds * 1000) + kGenerousMs);
  const double cpuBefore = ThreadCpuSeconds();
  const auto start = Clock::now();
  std::uint8_t block[4096];
  while (SecondsSince(start) < seconds) {
    if (::recv(client, block, sizeof block, 0) <= 0) break;
  }
  const double share = (ThreadCpuSeconds() - cpuBefore) / SecondsSince(start);
  ::close(client);
  server.AwaitFloodEnd();
  return share;
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 && std::atof(argv[1]) > 0 ? std::atof(argv[1]) : 5.0;
  const Bytes kDo5 = {0xFF, 0xFD, 0x05};
  const struct {
    const char* name;
    Bytes request;
    int signal;
  } floods[] = {
      {"quiet (nothing sent)", {}, SIGTERM},
      {"NOP over and over", {0xFF, 0xF1}, SIGTERM},
      {"DO 5 over and over", kDo5, SIGTERM},
      {"DO/DONT SGA in turn", {0xFF, 0xFE, 0x03, 0xFF, 0xFD, 0x03}, SIGTERM},
      {"empty SIGNATURE", {0xFF, 0xFA, 0x2C, 0x64, 0xFF, 0xF0}, SIGTERM},
      {"DO 5, then SIGHUP", kDo5, SIGHUP},
  };
  const double yardstick = PlainReaderShare(kDo5, seconds);
  std::printf("yardstick: a plain reader takes DO 5 as it comes at %.1f%% of a core\n", 100.0 * yardstick);
  std::printf("%-20s %10s %9s %9s %9s %14s\n", "flood", "MB taken", "CPU", "x reader", "peak MB", "signal to exit");
  bool met = true;
  for (const auto& f : floods) {
    const Flood flood = Run(f.request, seconds, f.signal);
    if (!flood.ran || !flood.handedBack) {
      std::printf("%-20s run failed%s\n", f.name, flood.ran ? " (record not handed back, or not exit 1)" : "");
      met = false;
      continue;
    }
    std::printf("%-20s %10.1f %8.2f%% %9.3f %9.1f %12.3f s\n", f.name, static_cast<double>(flood.taken) / 1e6,
                100.0 * flood.cpuShare, yardstick > 0 ? flood.cpuShare / yardstick : 0.0,
                static_cast<double>(flood.peakKiB) / 1024.0, flood.exitSeconds);
    if (flood.peakKiB > kGoalKiB || flood.cpuShare >= kCpuGoal || flood.exitSeconds >= kExitGoalSeconds) met = false;
  }
  std::printf("goal (CPU under %.0f%% of a core, exit within %.0f s, peak under %ld MB) %s\n", 100.0 * kCpuGoal,
              kExitGoalSeconds, kGoalKiB / 1024, met ? "met" : "NOT met");
  return met ? 0 : 1;
}
