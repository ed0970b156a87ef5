// entropy.h - a fresh seed for each run's random draws.
//
// RunSeed asks the kernel's random source (getrandom) for 64 bits. Where that
// fails (no such call, a source that is not ready), the seed is the realtime
// clock at its finest resolution mixed with the process id, so two nodes
// started within the same second still draw from different seeds.
#pragma once

#include <cstdint>

namespace torvik {

std::uint64_t RunSeed() noexcept;

// The fallback seed: nanoseconds since the epoch and the process id, mixed so
// that neighbouring inputs give unrelated seeds. Pure.
std::uint64_t ClockSeed(std::int64_t nanoseconds, std::int64_t pid) noexcept;

}  // namespace torvik
