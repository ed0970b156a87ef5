// poll_waiter.cpp - the host waiter: the console and line flushed, then poll() until input or a tick.
#include "platform/poll_waiter.h"

#include <poll.h>

#include <cerrno>

#include <vector>

#include "platform/serial/fossil.h"

namespace torvik {
namespace {

// Key presses and line bytes come far slower than this per tick; more early
// wake-ups than this within one tick mean a descriptor that never settles.
constexpr int kMaxEarlyWakesPerTick = 4;

}  // namespace

void PollWaiter::Idle() {
  console_.Flush();
  FossilDriver* driver = InstalledFossilDriver();
  if (driver != nullptr) driver->FlushOutput();

  std::int32_t now = clock_.Now();
  if (now != wakeTick_) {
    wakeTick_ = now;
    earlyWakes_ = 0;
  }

  std::vector<pollfd> fds;
  if (earlyWakes_ < kMaxEarlyWakesPerTick) {
    int keyboard = console_.KeyboardDescriptor();
    if (keyboard >= 0) fds.push_back(pollfd{keyboard, POLLIN, 0});
    if (driver != nullptr) driver->AddPollDescriptors(fds);
  }
  int ready =
      poll(fds.empty() ? nullptr : fds.data(), static_cast<nfds_t>(fds.size()), clock_.MillisecondsToNextTick());
  // EINTR is a signal: the next poll's hooks act on it. Any other failure
  // returns at once, like a descriptor that never settles, and counts as one.
  if (ready > 0 || (ready < 0 && errno != EINTR)) ++earlyWakes_;
}

}  // namespace torvik
