// door_figures - the built torvik's figures on real lines, each beside its
// yardstick measured in the same run on the same line: socat doing the same
// job (holding the line, sending the same bytes, ending at the same event).
//
//   bench_door_figures [ROUNDS [SECONDS]]    (default 3 rounds, 2 s at a prompt)
//
// What it prints, as medians of the rounds:
//   - wake-ups a second at the first prompt, with the system calls of each
//     wake (strace, where installed) and the share of a core: on a pty line
//     and on ser2net's RFC 2217 port with the console on a terminal, and on
//     a pty line with the console a pipe. Yardstick: socat holding the same
//     line, which sleeps until something comes. Goal: at most 1 a second with
//     a terminal console (its status clock), none without one.
//   - a 1 MiB colour-heavy screen (an ANSI caller) through ser2net to a pty,
//     and straight to a pty: MB/s from its first byte to its last at the
//     caller's side, and the CPU it took. Yardstick: socat sending the same
//     bytes to the same port. Goals: at least 0.8 of socat; CPU within 3x.
//   - write calls per KiB of that screen, the line's and the console
//     mirror's together (/proc/PID/io). Yardstick: socat's. Goal: at most 2.
//   - a hang-up of the line (its pty closed) and SIGTERM at a prompt, to the
//     exit with the record written. Yardstick: socat ending at the same.
//     Goal: within 3x of socat (milliseconds).
//   - start-up to the first byte on the line, and peak memory. Yardstick:
//     socat starting to send a file to the same line. Goal: no more than socat.
// Asserts nothing; exits 1 when a goal is not met.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/ser2net_process.h"
#include "e2e/test_torvik_process.h"

namespace {

using namespace torvik::e2e;
using Clock = std::chrono::steady_clock;

constexpr int kLimitMs = 20000;
constexpr std::size_t kScreenBytes = 1024 * 1024;
constexpr char kScreenStart[] = "<<SCREEN";
constexpr char kScreenEnd[] = "SCREEN>>";
constexpr char kPrompt[] = "Enter your telephone number: ";
constexpr char kSocat[] = "/usr/bin/socat";
constexpr char kStrace[] = "/usr/bin/strace";

double MsBetween(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

double Median(std::vector<double> values) {
  if (values.empty()) return -1;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// --- what /proc says of a process (a zombie too, until it is reaped)

std::string ProcFile(pid_t pid, const char* name) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + name);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

long long ProcField(pid_t pid, const char* file, const std::string& field) {
  const std::string text = ProcFile(pid, file);
  const std::size_t at = text.find(field + ":");
  if (at == std::string::npos) return -1;
  return std::atoll(text.c_str() + at + field.size() + 1);
}

long long CpuNanoseconds(pid_t pid) { return std::atoll(ProcFile(pid, "schedstat").c_str()); }
long long ContextSwitches(pid_t pid) {
  return ProcField(pid, "status", "voluntary_ctxt_switches") + ProcField(pid, "status", "nonvoluntary_ctxt_switches");
}
long long WriteCalls(pid_t pid) { return ProcField(pid, "io", "syscw"); }

// --- the line

// A pty pair: the slave is the door's line (raw, held open by a keeper so
// that it outlives the door's opens), the master the caller's side.
class LinePty {
 public:
  LinePty() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) std::abort();
    slave_ = ::ptsname(master_);
    keeper_ = ::open(slave_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios modes{};
    ::tcgetattr(keeper_, &modes);
    ::cfmakeraw(&modes);
    ::tcsetattr(keeper_, TCSANOW, &modes);
  }
  ~LinePty() {
    if (keeper_ >= 0) ::close(keeper_);
    HangUp();
  }
  LinePty(const LinePty&) = delete;
  LinePty& operator=(const LinePty&) = delete;
  int master() const { return master_; }
  const std::string& slave() const { return slave_; }
  // The caller's side goes, as a modem's cable is pulled.
  void HangUp() {
    if (master_ >= 0) ::close(master_);
    master_ = -1;
  }

 private:
  int master_ = -1;
  int keeper_ = -1;
  std::string slave_;
};

// --- processes

class Process {
 public:
  Process() = default;
  ~Process() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      Reap();
    }
    if (console_ >= 0) ::close(console_);
    if (pidfd_ >= 0) ::close(pidfd_);
  }
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  // torvik in directory; its console a terminal of 80x25 or, with plain, a pipe.
  void StartTorvik(const std::string& directory, const std::vector<std::string>& args,
                   const std::map<std::string, std::string>& environment, bool terminalConsole) {
    const std::string program = std::string(TORVIK_BIN_DIR) + "/torvik";
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), args.begin(), args.end());
    Start(argv, directory, environment, terminalConsole ? kTerminal : kPipe);
  }
  // A tool with its output to /dev/null.
  void StartTool(const std::vector<std::string>& argv) { Start(argv, "/", {}, kNothing); }

  pid_t pid() const { return pid_; }
  int console() const { return console_; }
  int exitFd() const { return pidfd_; }
  Clock::time_point started() const { return started_; }
  void Signal(int signal) const { ::kill(pid_, signal); }
  // Reaps the ended process: its exit code (-1 for a signal) and its rusage.
  int Reap() {
    int status = 0;
    rusage usage{};
    if (pid_ > 0) ::wait4(pid_, &status, 0, &usage);
    pid_ = -1;
    usage_ = usage;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  double PeakMiB() const { return static_cast<double>(usage_.ru_maxrss) / 1024.0; }

 private:
  enum Output { kTerminal, kPipe, kNothing };

  void Start(const std::vector<std::string>& argv, const std::string& directory,
             const std::map<std::string, std::string>& environment, Output output) {
    int pipeFds[2] = {-1, -1};
    if (output == kPipe && ::pipe2(pipeFds, O_CLOEXEC) != 0) std::abort();
    started_ = Clock::now();
    if (output == kTerminal) {
      winsize size{};
      size.ws_row = 25;
      size.ws_col = 80;
      pid_ = ::forkpty(&console_, nullptr, nullptr, &size);
    } else {
      pid_ = ::fork();
    }
    if (pid_ < 0) std::abort();
    if (pid_ == 0) {
      if (output != kTerminal) {
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, STDIN_FILENO);
        const int out = output == kPipe ? pipeFds[1] : null;
        ::dup2(out, STDOUT_FILENO);
        ::dup2(out, STDERR_FILENO);
      }
      if (::chdir(directory.c_str()) != 0) ::_exit(126);
      for (const auto& [name, value] : environment) ::setenv(name.c_str(), value.c_str(), 1);
      std::vector<char*> pointers;
      for (const std::string& a : argv) pointers.push_back(const_cast<char*>(a.c_str()));
      pointers.push_back(nullptr);
      ::execv(pointers[0], pointers.data());
      ::_exit(127);
    }
    if (output == kPipe) {
      ::close(pipeFds[1]);
      console_ = pipeFds[0];
    }
    pidfd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
  }

  pid_t pid_ = -1;
  int console_ = -1;
  int pidfd_ = -1;
  Clock::time_point started_;
  rusage usage_{};
};

// Reads the caller's side of the line and the door's console as they come
// (a console nobody reads would hold the door), until a condition holds.
class Reader {
 public:
  void Watch(int fd, std::string* sink) {
    if (fd >= 0) watched_.push_back({fd, sink});
  }
  void WatchExit(int pidfd) { exitFd_ = pidfd; }
  bool exited() const { return exited_; }
  Clock::time_point exitSeen() const { return exitSeen_; }
  // Reads until done() or the exit watched, for at most limitMs; false at the limit.
  bool Until(const std::function<bool()>& done, int limitMs = kLimitMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(limitMs);
    while (!done()) {
      std::vector<pollfd> fds;
      for (const auto& w : watched_) fds.push_back({w.fd, POLLIN, 0});
      if (exitFd_ >= 0 && !exited_) fds.push_back({exitFd_, POLLIN, 0});
      const int left = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count());
      if (left <= 0) return false;
      if (::poll(fds.data(), fds.size(), left) <= 0) continue;
      for (std::size_t i = 0; i < watched_.size(); ++i) {
        if (fds[i].revents == 0) continue;
        char block[65536];
        const ssize_t got = ::read(watched_[i].fd, block, sizeof block);
        if (got > 0 && watched_[i].sink != nullptr) watched_[i].sink->append(block, static_cast<std::size_t>(got));
        if (got <= 0) watched_[i].fd = -1;  // poll() skips it from now on
      }
      if (exitFd_ >= 0 && !exited_ && (fds.back().revents & POLLIN) != 0) {
        exited_ = true;
        exitSeen_ = Clock::now();
      }
    }
    return true;
  }
  bool UntilExit(int limitMs = kLimitMs) {
    return Until([this] { return exited_; }, limitMs);
  }
  // Reads for the whole time, whatever comes.
  void For(int ms) {
    Until([] { return false; }, ms);
  }

 private:
  struct Watched {
    int fd;
    std::string* sink;
  };
  std::vector<Watched> watched_;
  int exitFd_ = -1;
  bool exited_ = false;
  Clock::time_point exitSeen_;
};

// --- the board

// Lines of four coloured words, as a sysop's intro screen is drawn.
std::string ColourHeavyScreen() {
  constexpr unsigned char kAttributes[] = {0x07, 0x0E, 0x0B, 0x0F, 0x0A, 0x0C, 0x1F, 0x70};
  std::string screen = std::string(kScreenStart) + "\r\n";
  unsigned n = 0;
  while (screen.size() < kScreenBytes - 64) {
    for (int word = 0; word < 4; ++word, ++n) {
      screen += '\x01';
      screen += static_cast<char>(kAttributes[n % sizeof kAttributes]);
      screen += "verification ";
      screen += static_cast<char>('A' + n % 26);
      screen += "   ";
    }
    screen += "\r\n";
  }
  return screen + "\x01\x07" + kScreenEnd + "\r\n";
}

void MakeBoard(const BoardTree& board, const std::string& intro) {
  board.WriteConfig();
  board.Write("max/torvik/INTRO.SCR", intro);
  board.Write("max/lastuser.bbs", UserRecordBytes({.emulation = 1}));
}

bool Contains(const std::string& text, std::string_view what) { return text.find(what) != std::string::npos; }

// --- the figures

struct ScreenRun {
  double mbPerSecond = -1;
  double cpuMs = -1;
  double writesPerKiB = -1;
};

struct Screen {
  std::string bytes;  // as the caller receives it, markers included
};

// From the first byte of the screen at the caller's side to its last: what
// the sender's bytes took, its CPU and its write calls meanwhile.
ScreenRun TimeScreen(Reader& reader, const std::string& line, pid_t sender, std::string* received) {
  ScreenRun run;
  if (!reader.Until([&] { return Contains(line, kScreenStart); })) return run;
  const auto t0 = Clock::now();
  const long long cpu0 = CpuNanoseconds(sender);
  const long long writes0 = WriteCalls(sender);
  const std::size_t from = line.find(kScreenStart);
  if (!reader.Until([&] { return line.find(kScreenEnd, from) != std::string::npos; })) return run;
  const auto t1 = Clock::now();
  const std::size_t to = line.find(kScreenEnd, from) + std::string_view(kScreenEnd).size();
  const double bytes = static_cast<double>(to - from);
  run.mbPerSecond = bytes / 1e6 / (MsBetween(t0, t1) / 1000.0);
  run.cpuMs = static_cast<double>(CpuNanoseconds(sender) - cpu0) / 1e6;
  run.writesPerKiB = static_cast<double>(WriteCalls(sender) - writes0) / (bytes / 1024.0);
  if (received != nullptr) *received = line.substr(from, to - from);
  return run;
}

// The screen from torvik at the caller's side, through ser2net or straight.
ScreenRun TorvikScreen(bool throughSer2net, bool terminalConsole, std::string* received) {
  BoardTree board;
  MakeBoard(board, ColourHeavyScreen());
  LinePty pty;
  std::optional<Ser2netProcess> server;
  std::string url = pty.slave();
  if (throughSer2net) {
    server.emplace(pty.slave());
    if (server->Port() == 0) return {};
    url = server->Url() + ",local";  // ser2net reports a pty as DCD low
  }
  Process torvik;
  torvik.StartTorvik(board.root(), {"-P1", "-B38400"}, {{"TORVIK_COM1", url}}, terminalConsole);
  std::string line;
  std::string console;
  Reader reader;
  reader.Watch(pty.master(), &line);
  reader.Watch(torvik.console(), &console);
  reader.WatchExit(torvik.exitFd());
  const ScreenRun run = TimeScreen(reader, line, torvik.pid(), received);
  reader.Until([&] { return Contains(line, kPrompt); });
  torvik.Signal(SIGTERM);
  reader.UntilExit();
  torvik.Reap();
  return run;
}

// socat sending the bytes torvik sent to the same port: the pty, or ser2net's.
ScreenRun SocatScreen(bool throughSer2net, const std::string& bytes) {
  char path[] = "/tmp/torvik-screen-XXXXXX";
  const int fd = ::mkstemp(path);
  if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) return {};
  ::close(fd);
  LinePty pty;
  std::optional<Ser2netProcess> server;
  std::string to = "OPEN:" + pty.slave() + ",noctty";
  if (throughSer2net) {
    server.emplace(pty.slave());
    if (server->Port() == 0) return {};
    to = "TCP:127.0.0.1:" + std::to_string(server->Port());
  }
  Process socat;
  // Held open after the file's end (-t): a server that sees its client go
  // drops what it has not yet sent on. What ser2net says is read (into
  // /dev/null): a server whose own bytes go unread stops taking data.
  const std::string file = std::string("OPEN:") + path;
  if (throughSer2net) {
    socat.StartTool({kSocat, "-t", "30", file + ",rdonly!!OPEN:/dev/null,wronly", to});
  } else {
    socat.StartTool({kSocat, "-u", file, to});
  }
  std::string line;
  Reader reader;
  reader.Watch(pty.master(), &line);
  const ScreenRun run = TimeScreen(reader, line, socat.pid(), nullptr);
  socat.Signal(SIGTERM);
  socat.Reap();
  ::unlink(path);
  return run;
}

struct PromptRun {
  double wakesPerSecond = -1;
  double callsPerWake = -1;  // -1: strace not installed
  double coreShare = -1;     // of one core, in percent
  double msToExit = -1;      // from the hang-up or SIGTERM, the record written
  double msToFirstByte = -1;
  double peakMiB = -1;
};

// The system calls of pid over ms, counted by strace (-1 without it).
long long SystemCallsOver(pid_t pid, Reader& reader, int ms) {
  if (::access(kStrace, X_OK) != 0) return -1;
  char path[] = "/tmp/torvik-strace-XXXXXX";
  const int fd = ::mkstemp(path);
  if (fd < 0) return -1;
  ::close(fd);
  int errPipe[2];
  if (::pipe2(errPipe, O_CLOEXEC) != 0) return -1;
  const pid_t tracer = ::fork();
  if (tracer == 0) {
    ::dup2(errPipe[1], STDERR_FILENO);
    const std::string target = std::to_string(pid);
    ::execl(kStrace, kStrace, "-c", "-p", target.c_str(), "-o", path, nullptr);
    ::_exit(127);
  }
  ::close(errPipe[1]);
  std::string said;
  Reader attach;
  attach.Watch(errPipe[0], &said);
  attach.Until([&] { return Contains(said, "attached"); }, 5000);
  reader.For(ms);
  ::kill(tracer, SIGINT);
  int status = 0;
  ::waitpid(tracer, &status, 0);
  ::close(errPipe[0]);
  std::ifstream summary(path);
  std::string row;
  long long calls = -1;
  while (std::getline(summary, row)) {
    std::istringstream fields(row);
    std::vector<std::string> words;
    for (std::string w; fields >> w;) words.push_back(w);
    if (words.size() >= 5 && words.back() == "total") calls = std::atoll(words[3].c_str());
  }
  ::unlink(path);
  return calls;
}

// Wake-ups, CPU and system calls of pid over ms, the reader reading meanwhile.
void MeasureWait(pid_t pid, Reader& reader, int ms, bool countCalls, PromptRun& run) {
  const long long switches0 = ContextSwitches(pid);
  const long long cpu0 = CpuNanoseconds(pid);
  const auto t0 = Clock::now();
  reader.For(ms);
  const double seconds = MsBetween(t0, Clock::now()) / 1000.0;
  const long long wakes = ContextSwitches(pid) - switches0;
  run.wakesPerSecond = static_cast<double>(wakes) / seconds;
  run.coreShare = 100.0 * static_cast<double>(CpuNanoseconds(pid) - cpu0) / 1e9 / seconds;
  if (countCalls) {
    const long long calls = SystemCallsOver(pid, reader, ms);
    // Over a window of its own: strace's attach wakes it once more.
    if (calls >= 0) run.callsPerWake = wakes > 0 ? static_cast<double>(calls) * seconds / (ms / 1000.0) / wakes : 0;
  }
}

enum class LineKind { kPty, kSer2net };
enum class Ending { kHangUp, kSigterm };

PromptRun TorvikPrompt(LineKind kind, bool terminalConsole, Ending ending, int ms, bool countCalls) {
  PromptRun run;
  BoardTree board;
  MakeBoard(board, "\x01\x0EWelcome.\r\n");
  LinePty pty;
  std::optional<Ser2netProcess> server;
  std::string url = pty.slave();
  if (kind == LineKind::kSer2net) {
    server.emplace(pty.slave());
    if (server->Port() == 0) return run;
    url = server->Url() + ",local";  // ser2net reports a pty as DCD low
  }
  Process torvik;
  torvik.StartTorvik(board.root(), {"-P1", "-B38400"}, {{"TORVIK_COM1", url}}, terminalConsole);
  std::string line;
  std::string console;
  Reader reader;
  reader.Watch(pty.master(), &line);
  reader.Watch(torvik.console(), &console);
  reader.WatchExit(torvik.exitFd());
  if (!reader.Until([&] { return !line.empty(); })) return run;
  run.msToFirstByte = MsBetween(torvik.started(), Clock::now());
  if (!reader.Until([&] { return Contains(line, kPrompt); })) return run;
  reader.For(200);  // the screen's last writes and the first status clock settle
  MeasureWait(torvik.pid(), reader, ms, countCalls, run);
  const auto end = Clock::now();
  if (ending == Ending::kHangUp) {
    pty.HangUp();
  } else {
    torvik.Signal(SIGTERM);
  }
  if (!reader.UntilExit()) return run;
  const double msToExit = MsBetween(end, reader.exitSeen());
  torvik.Reap();
  run.peakMiB = torvik.PeakMiB();
  // The record handed back: a run that ended after its start closes its log.
  if (Contains(board.Read("TORVIK.LOG"), "Close ")) run.msToExit = msToExit;
  return run;
}

// socat holding the same line as the door holds it, then ending as it ends.
PromptRun SocatPrompt(LineKind kind, Ending ending, int ms) {
  PromptRun run;
  LinePty pty;
  std::optional<Ser2netProcess> server;
  std::string from = "OPEN:" + pty.slave() + ",noctty";
  if (kind == LineKind::kSer2net) {
    server.emplace(pty.slave());
    if (server->Port() == 0) return run;
    from = "TCP:127.0.0.1:" + std::to_string(server->Port());
  }
  Process socat;
  socat.StartTool({kSocat, "-u", from, "OPEN:/dev/null"});
  Reader reader;
  std::string line;
  reader.Watch(pty.master(), &line);
  reader.WatchExit(socat.exitFd());
  reader.For(200);
  MeasureWait(socat.pid(), reader, ms, false, run);
  const auto end = Clock::now();
  if (ending == Ending::kHangUp) {
    pty.HangUp();
  } else {
    socat.Signal(SIGTERM);
  }
  if (reader.UntilExit()) run.msToExit = MsBetween(end, reader.exitSeen());
  socat.Reap();
  return run;
}

// socat starting to send a file to the line: to its first byte, and its peak.
PromptRun SocatStart() {
  PromptRun run;
  char path[] = "/tmp/torvik-title-XXXXXX";
  const int fd = ::mkstemp(path);
  if (fd < 0 || ::write(fd, "\x1b[2J", 4) != 4) return run;
  ::close(fd);
  LinePty pty;
  Process socat;
  socat.StartTool({kSocat, "-u", std::string("OPEN:") + path, "OPEN:" + pty.slave() + ",noctty"});
  std::string line;
  Reader reader;
  reader.Watch(pty.master(), &line);
  reader.WatchExit(socat.exitFd());
  if (reader.Until([&] { return !line.empty(); })) run.msToFirstByte = MsBetween(socat.started(), Clock::now());
  reader.UntilExit();
  socat.Reap();
  run.peakMiB = socat.PeakMiB();
  ::unlink(path);
  return run;
}

// --- the table

bool allMet = true;

void Heading(const char* text) { std::printf("\n%s\n", text); }

// One figure: torvik's, the yardstick's, the ratio and whether the goal holds.
void Row(const char* figure, double ours, double yardstick, const char* unit, const char* goal, bool met) {
  const bool measured = ours >= 0 && yardstick >= 0;
  char ratio[32] = "-";
  if (measured && yardstick > 0) std::snprintf(ratio, sizeof ratio, "%.2f", ours / yardstick);
  std::printf("  %-44s %9.3f %-8s socat %9.3f   ratio %6s   goal %-22s %s\n", figure, ours, unit, yardstick, ratio,
              goal,
              !measured ? "NOT MEASURED"
              : met     ? "met"
                        : "NOT met");
  allMet = allMet && measured && met;
}

template <class Run, class Field>
double MedianOf(const std::vector<Run>& runs, Field field) {
  std::vector<double> values;
  for (const Run& run : runs) {
    if (run.*field >= 0) values.push_back(run.*field);
  }
  return Median(values);
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  const int windowMs = (argc > 2 ? std::max(1, std::atoi(argv[2])) : 2) * 1000;
  if (::access(kSocat, X_OK) != 0 || ::access(kSer2net, X_OK) != 0) {
    std::printf("socat and ser2net are the yardsticks: scripts/setup installs them\n");
    return 1;
  }
  std::signal(SIGPIPE, SIG_IGN);
  std::printf("torvik of %s; %d rounds, medians; %d s at each prompt\n", TORVIK_BIN_DIR, rounds, windowMs / 1000);

  struct Setup {
    const char* name;
    LineKind kind;
    bool terminalConsole;
    Ending ending;
  };
  const Setup setups[] = {
      {"pty line, terminal console", LineKind::kPty, true, Ending::kHangUp},
      {"RFC 2217 (ser2net), terminal console", LineKind::kSer2net, true, Ending::kSigterm},
      {"pty line, console a pipe", LineKind::kPty, false, Ending::kSigterm},
  };
  std::vector<PromptRun> ours[3];
  std::vector<PromptRun> theirs[3];
  // Straight with a terminal console, straight with the console a pipe, through ser2net.
  std::vector<ScreenRun> screenOurs[3];
  std::vector<ScreenRun> screenTheirs[2];
  std::vector<PromptRun> socatStarts;
  for (int round = 0; round < rounds; ++round) {
    for (int s = 0; s < 3; ++s) {
      ours[s].push_back(
          TorvikPrompt(setups[s].kind, setups[s].terminalConsole, setups[s].ending, windowMs, round == 0));
      theirs[s].push_back(SocatPrompt(setups[s].kind, setups[s].ending, windowMs));
    }
    std::string received;
    screenOurs[0].push_back(TorvikScreen(false, true, &received));
    screenTheirs[0].push_back(SocatScreen(false, received));
    screenOurs[1].push_back(TorvikScreen(false, false, nullptr));
    screenOurs[2].push_back(TorvikScreen(true, true, &received));
    screenTheirs[1].push_back(SocatScreen(true, received));
    socatStarts.push_back(SocatStart());
  }

  Heading("waiting at a prompt (wake-ups a second; system calls a wake; % of a core)");
  for (int s = 0; s < 3; ++s) {
    const double wakes = MedianOf(ours[s], &PromptRun::wakesPerSecond);
    const double goal = setups[s].terminalConsole ? 1.05 : 0.05;
    std::printf("  %s:\n", setups[s].name);
    Row("wake-ups a second", wakes, MedianOf(theirs[s], &PromptRun::wakesPerSecond), "/s",
        setups[s].terminalConsole ? "at most 1 (the clock)" : "none", wakes <= goal);
    std::printf("  %-44s %9.1f calls     core %.3f%% (socat %.3f%%)\n", "system calls a wake, CPU",
                ours[s][0].callsPerWake, MedianOf(ours[s], &PromptRun::coreShare),
                MedianOf(theirs[s], &PromptRun::coreShare));
  }

  Heading("a 1 MiB colour-heavy screen to an ANSI caller (MB/s at the caller's side; CPU ms)");
  const double socatMb = MedianOf(screenTheirs[0], &ScreenRun::mbPerSecond);
  const double socatCpu = MedianOf(screenTheirs[0], &ScreenRun::cpuMs);
  const char* straightNames[] = {"straight to a pty, the console on a terminal:",
                                 "straight to a pty, the console a pipe:"};
  for (int s = 0; s < 2; ++s) {
    std::printf("  %s\n", straightNames[s]);
    const double mb = MedianOf(screenOurs[s], &ScreenRun::mbPerSecond);
    Row("MB/s", mb, socatMb, "MB/s", "at least 0.8 of socat", mb >= 0.8 * socatMb);
    const double cpu = MedianOf(screenOurs[s], &ScreenRun::cpuMs);
    Row("CPU", cpu, socatCpu, "ms", "within 3x of socat", cpu <= 3 * socatCpu);
    const double writes = MedianOf(screenOurs[s], &ScreenRun::writesPerKiB);
    Row("write calls a KiB, line and console", writes, MedianOf(screenTheirs[0], &ScreenRun::writesPerKiB), "calls",
        "at most 2", writes <= 2);
  }
  std::printf("  through ser2net to a pty, the console on a terminal:\n");
  const double mb = MedianOf(screenOurs[2], &ScreenRun::mbPerSecond);
  const double ser2netMb = MedianOf(screenTheirs[1], &ScreenRun::mbPerSecond);
  Row("MB/s", mb, ser2netMb, "MB/s", "at least 0.8 of socat", mb >= 0.8 * ser2netMb);

  Heading("ends and start (ms; MiB)");
  const double hangUp = MedianOf(ours[0], &PromptRun::msToExit);
  const double socatHangUp = MedianOf(theirs[0], &PromptRun::msToExit);
  Row("line hung up to the exit, record written", hangUp, socatHangUp, "ms", "within 3x of socat",
      hangUp <= 3 * socatHangUp);
  const double term = MedianOf(ours[2], &PromptRun::msToExit);
  const double socatTerm = MedianOf(theirs[2], &PromptRun::msToExit);
  Row("SIGTERM to the exit, record written", term, socatTerm, "ms", "within 3x of socat", term <= 3 * socatTerm);
  const double start = MedianOf(ours[0], &PromptRun::msToFirstByte);
  const double socatStart = MedianOf(socatStarts, &PromptRun::msToFirstByte);
  Row("start-up to the first byte on the line", start, socatStart, "ms", "no more than socat", start <= socatStart);
  const double peak = MedianOf(ours[0], &PromptRun::peakMiB);
  const double socatPeak = MedianOf(socatStarts, &PromptRun::peakMiB);
  Row("peak resident memory", peak, socatPeak, "MiB", "no more than socat", peak <= socatPeak);

  std::printf("\ngoals %s\n", allMet ? "met" : "NOT met");
  return allMet ? 0 : 1;
}
