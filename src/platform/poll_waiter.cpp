// poll_waiter.cpp - the host waiter: output flushed, then poll() until input, a line event, a signal or a deadline.
#include "platform/poll_waiter.h"

#include <poll.h>

#include <cerrno>
#include <span>
#include <vector>

#include "platform/serial/fossil.h"
#include "platform/signals.h"

namespace torvik {
namespace {

// Key presses and line bytes come far slower than this per tick; more early
// wake-ups than this within one tick mean a descriptor that never settles.
constexpr int kMaxEarlyWakesPerTick = 4;

// The sooner of two limits, either of which may be -1 (none).
int Sooner(int a, int b) {
  if (a < 0) return b;
  if (b < 0) return a;
  return a < b ? a : b;
}

}  // namespace

void PollWaiter::WakeBy(std::int32_t tick) {
  if (!wakeTick_ || tick < *wakeTick_) wakeTick_ = tick;
}

int PollWaiter::SleepLimitMs() {
  int limit = wakeTick_ ? clock_.MillisecondsUntil(*wakeTick_) : -1;
  limit = Sooner(limit, console_.MillisecondsToHeldKey());
  if (FossilDriver* driver = InstalledFossilDriver()) limit = Sooner(limit, driver->WakeMs(whenSent_));
  return limit;
}

void PollWaiter::Idle() {
  console_.Flush();
  FossilDriver* driver = InstalledFossilDriver();
  if (driver != nullptr) driver->FlushOutput();

  // A sleep ends any instant the clock holds (an Idle inside the hooks' run).
  clock_.Forget();
  const std::int32_t now = clock_.Now();
  if (now != earlyTick_) {
    earlyTick_ = now;
    earlyWakes_ = 0;
  }

  int limit = SleepLimitMs();
  std::vector<pollfd> fds;
  std::size_t lineFds = 0;  // the driver's descriptors start here
  if (earlyWakes_ < kMaxEarlyWakesPerTick) {
    int keyboard = console_.KeyboardDescriptor();
    if (keyboard >= 0) fds.push_back(pollfd{keyboard, POLLIN, 0});
    lineFds = fds.size();
    if (driver != nullptr) driver->AddPollDescriptors(fds);
  } else {
    limit = Sooner(limit, clock_.MillisecondsToNextTick());
  }
  wakeTick_.reset();
  whenSent_ = false;

  const int ready = PollOrSignal(fds.empty() ? nullptr : fds.data(), static_cast<nfds_t>(fds.size()), limit);
  // A signal is for the hooks of the next poll to act on. Any other failure
  // returns at once, like a descriptor that never settles, and counts as one;
  // room for output is progress (the driver writes on at once), never such a
  // wake, and so are bytes the lines took in (a caller who answers at once).
  bool early = ready < 0 && errno != EINTR;
  if (ready < 0) {
    for (pollfd& fd : fds) fd.revents = 0;
  }
  bool lineEvent = false;
  for (std::size_t i = 0; i < fds.size(); ++i) {
    const bool event = (fds[i].revents & ~POLLOUT) != 0;
    if (i < lineFds) early = early || event;
    lineEvent = lineEvent || (i >= lineFds && event);
  }
  if (driver != nullptr) driver->AfterPoll(std::span<const pollfd>(fds));
  if (lineEvent && (driver == nullptr || !driver->TookInput())) early = true;
  if (early) ++earlyWakes_;
  clock_.Forget();
}

}  // namespace torvik
