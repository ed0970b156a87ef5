// readkey_cpu - the CPU share of a door waiting at ReadKey.
//
// A door channel without a remote line waits at ReadKey on the real poll
// waiter and the monotonic clock, with a keyboard descriptor that never
// becomes readable, for the given seconds (10 by default). A hook counts its
// runs and ends the wait by throwing once the time is up. Prints the user and
// system CPU time as a share of the wall time, and the hook runs per second.
// Goal: at most 0.5% of one core, and about 18 hook runs a second.
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "door/door_channel.h"
#include "door/timer.h"
#include "platform/clock.h"
#include "platform/console/screen_model.h"
#include "platform/poll_waiter.h"

namespace {

using namespace torvik;

class QuietKeyboard : public ScreenModel {
 public:
  explicit QuietKeyboard(int fd) : fd_(fd) {}
  int KeyboardDescriptor() const override { return fd_; }

 private:
  int fd_;
};

struct TimeUp {};

struct CountingDeadline {
  Clock* clock;
  Timer timer;
  long runs = 0;
  void Run() {
    ++runs;
    if (TimerExpired(timer, *clock)) throw TimeUp{};
  }
};

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
  if (seconds <= 0) seconds = 10.0;
  int keyboard[2];
  if (pipe(keyboard) != 0) {
    std::perror("pipe");
    return 1;
  }
  MonotonicClock clock;
  QuietKeyboard console(keyboard[0]);
  PollWaiter waiter(clock, console);
  DoorServices services{console, clock, waiter};
  DoorChannel door(services);
  door.Init(kNoRemotePort, true, 0, kEmulationPlain);

  CountingDeadline deadline{&clock, {}, 0};
  StartTimer(deadline.timer, seconds, clock);
  door.AddIdleHook(MemberIdleHook<&CountingDeadline::Run>(deadline));

  double cpuBefore = CpuSeconds();
  std::int32_t ticksBefore = clock.Now();
  try {
    door.ReadKey();
  } catch (const TimeUp&) {
  }
  double cpu = CpuSeconds() - cpuBefore;
  double wall = (clock.Now() - ticksBefore) / kTicksPerSecond;
  door.Done();
  close(keyboard[0]);
  close(keyboard[1]);

  std::printf("readkey_cpu: waited %.2f s at ReadKey\n", wall);
  std::printf("readkey_cpu: CPU %.4f s = %.3f%% of one core (goal: at most 0.5%%)\n", cpu, 100.0 * cpu / wall);
  std::printf("readkey_cpu: %.1f hook runs per second (expected about 18)\n", deadline.runs / wall);
  return 0;
}
