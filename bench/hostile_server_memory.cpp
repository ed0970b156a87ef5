// hostile_server_memory - the memory of the built torvik while an RFC 2217
// server floods it with requests and never reads the answers: DO 5 over and
// over, DO and DONT of an option in turn, empty SIGNATURE requests.
//
// For each flood torvik runs for the given seconds (5 by default) at its
// first prompt while the server sends as fast as torvik takes the bytes; then
// it is ended with SIGTERM. Prints the requests sent and torvik's peak
// resident memory (VmHWM). Goal: the peak stays within a few megabytes of a
// quiet run, however long the flood (left unbounded, the answers grew to
// gigabytes in seconds).
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "e2e/test_torvik_process.h"
#include "fakes/rfc2217_test_server.h"

namespace {

using namespace torvik::e2e;
using Bytes = torvik::Rfc2217TestServer::Bytes;

constexpr long kGoalKiB = 16 * 1024;

// A field of /proc/PID/status in KiB (VmHWM, VmRSS), or -1.
long StatusKiB(pid_t pid, const std::string& field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with(field + ":")) return std::atol(line.c_str() + field.size() + 1);
  }
  return -1;
}

struct Flood {
  std::size_t sent = 0;
  long peakKiB = -1;
};

Flood Run(const Bytes& request, double seconds) {
  BoardTree board;
  board.WriteConfig();
  board.Write("max/lastuser.bbs", UserRecordBytes({}));
  torvik::Rfc2217TestServer server;
  TorvikProcess torvik(board.root(), {"-P1", "-B38400"}, {{"TORVIK_COM1", server.Url()}});
  Flood flood;
  if (!server.Accept(kGenerousMs) || !torvik.WaitFor("Enter your telephone number: ")) return flood;
  Bytes block;
  while (block.size() < 60000) block.insert(block.end(), request.begin(), request.end());
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    const std::size_t taken = server.SendSome(block);
    flood.sent += taken;
    // Keeps the console read (torvik must not wait on its own terminal) and
    // sleeps a moment when the flood cannot go on.
    torvik.WaitFor("\x01never shown", taken == 0 ? 5 : 0);
  }
  flood.peakKiB = StatusKiB(torvik.pid(), "VmHWM");
  torvik.Signal(SIGTERM);
  torvik.WaitExit();
  return flood;
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 && std::atof(argv[1]) > 0 ? std::atof(argv[1]) : 5.0;
  const struct {
    const char* name;
    Bytes request;
  } floods[] = {
      {"quiet (no requests)", {}},
      {"DO 5 over and over", {0xFF, 0xFD, 0x05}},
      {"DO/DONT SGA in turn", {0xFF, 0xFE, 0x03, 0xFF, 0xFD, 0x03}},
      {"empty SIGNATURE", {0xFF, 0xFA, 0x2C, 0x64, 0xFF, 0xF0}},
  };
  bool met = true;
  for (const auto& f : floods) {
    const Flood flood = f.request.empty() ? Run({0xFF, 0xF1}, seconds) : Run(f.request, seconds);  // quiet: NOPs
    if (flood.peakKiB < 0) {
      std::printf("%-22s run failed\n", f.name);
      met = false;
      continue;
    }
    std::printf("%-22s %5.0f s, %9.1f MB of requests taken, peak memory %6.1f MB\n", f.name, seconds,
                static_cast<double>(flood.sent) / 1e6, static_cast<double>(flood.peakKiB) / 1024.0);
    if (flood.peakKiB > kGoalKiB) met = false;
  }
  std::printf("goal (peak under %ld MB) %s\n", kGoalKiB / 1024, met ? "met" : "NOT met");
  return met ? 0 : 1;
}
