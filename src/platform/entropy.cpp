// entropy.cpp - the run's seed from getrandom, or from the clock and the pid.
#include "platform/entropy.h"

#include <sys/random.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

namespace torvik {
namespace {

// The SplitMix64 finaliser: every input bit reaches every output bit.
std::uint64_t Mix(std::uint64_t z) noexcept {
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

constexpr std::uint64_t kGoldenGamma = 0x9E3779B97F4A7C15ULL;

}  // namespace

std::uint64_t ClockSeed(std::int64_t nanoseconds, std::int64_t pid) noexcept {
  return Mix(Mix(static_cast<std::uint64_t>(nanoseconds)) ^ (static_cast<std::uint64_t>(pid) * kGoldenGamma));
}

std::uint64_t RunSeed() noexcept {
  std::uint64_t seed = 0;
  // GRND_NONBLOCK: a source not yet seeded at early boot must not hold up a
  // caller on line; the clock serves then.
  for (;;) {
    const ssize_t got = getrandom(&seed, sizeof seed, GRND_NONBLOCK);
    if (got == static_cast<ssize_t>(sizeof seed)) return seed;
    if (got < 0 && errno == EINTR) continue;
    break;
  }
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  const std::int64_t nanoseconds = static_cast<std::int64_t>(now.tv_sec) * 1000000000LL + now.tv_nsec;
  return ClockSeed(nanoseconds, static_cast<std::int64_t>(getpid()));
}

}  // namespace torvik
