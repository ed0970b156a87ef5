// byte_run.h - copying a run of bytes up to a stop byte, eight at a time.
//
// The line transforms spend their time copying the text between two special
// bytes ("~" or 0x01). CopyRunBefore copies up to, not including, the first
// stop byte (or to the end) and returns the count. It tests eight bytes per
// step and stores whole words, so it may write up to kRunSlack bytes past the
// count it returns: the destination must have that much room to spare. It
// never reads outside [from, end).
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace torvik {

inline constexpr std::size_t kRunSlack = sizeof(std::uint64_t);

inline std::size_t CopyRunBefore(const char* from, const char* end, char stop, char* to) noexcept {
  constexpr std::uint64_t kLowBits = 0x0101010101010101ULL;
  constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
  constexpr unsigned kBitsPerByte = 8;
  const char* at = from;
  if constexpr (std::endian::native == std::endian::little) {
    const std::uint64_t stops = kLowBits * static_cast<std::uint8_t>(stop);
    while (static_cast<std::size_t>(end - at) >= sizeof(std::uint64_t)) {
      std::uint64_t word;
      std::memcpy(&word, at, sizeof word);
      std::memcpy(to + (at - from), &word, sizeof word);
      // A byte equal to `stop` becomes zero; the lowest flagged zero byte is
      // exact (a borrow only flags bytes above a true zero).
      std::uint64_t x = word ^ stops;
      std::uint64_t zeros = (x - kLowBits) & ~x & kHighBits;
      if (zeros != 0) return static_cast<std::size_t>(at - from) + std::countr_zero(zeros) / kBitsPerByte;
      at += sizeof(std::uint64_t);
    }
  }
  for (; at != end && *at != stop; ++at) to[at - from] = *at;
  return static_cast<std::size_t>(at - from);
}

}  // namespace torvik
