// byte_run.h - copying a run of bytes up to a stop byte, many at a time.
//
// The line transforms spend their time copying the text between two special
// bytes ("~" or 0x01). CopyRunBefore copies up to, not including, the first
// stop byte (or to the end) and returns the count; CopyRunBeforeEither stops
// at the first of two. It tests a whole group of
// bytes per step (16 with SSE2, else 8 in a 64-bit word) and stores whole
// groups, so it may write up to kRunSlack bytes past the count it returns: the
// destination must have that much room to spare. It never reads outside
// [from, end).
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace torvik {

inline constexpr std::size_t kRunSlack = 16;

namespace byte_run_detail {

// The byte loop for what is left when no whole group remains.
inline std::size_t CopyBytesBefore(const char* from, const char* at, const char* end, char stop, char other,
                                   char* to) noexcept {
  for (; at != end && *at != stop && *at != other; ++at) to[at - from] = *at;
  return static_cast<std::size_t>(at - from);
}

#if defined(__SSE2__)
inline std::size_t CopyGroupsBefore(const char* from, const char* end, char stop, char other, char* to) noexcept {
  constexpr std::ptrdiff_t kGroup = sizeof(__m128i);
  const __m128i stops = _mm_set1_epi8(stop);
  const __m128i others = _mm_set1_epi8(other);
  const char* at = from;
  for (; end - at >= kGroup; at += kGroup) {
    __m128i group = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + (at - from)), group);
    const __m128i hits = _mm_or_si128(_mm_cmpeq_epi8(group, stops), _mm_cmpeq_epi8(group, others));
    auto found = static_cast<unsigned>(_mm_movemask_epi8(hits));
    if (found != 0) return static_cast<std::size_t>(at - from) + static_cast<std::size_t>(std::countr_zero(found));
  }
  return CopyBytesBefore(from, at, end, stop, other, to);
}
#else
// The bytes of the word equal to `stops`' byte, flagged in their top bits.
// Only the lowest flag is exact (a borrow only flags bytes above a true
// zero), which is all a search for the first stop needs.
inline std::uint64_t ZeroBytesFlagged(std::uint64_t word, std::uint64_t stops) noexcept {
  constexpr std::uint64_t kLowBits = 0x0101010101010101ULL;
  constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
  const std::uint64_t x = word ^ stops;
  return (x - kLowBits) & ~x & kHighBits;
}

inline std::size_t CopyGroupsBefore(const char* from, const char* end, char stop, char other, char* to) noexcept {
  constexpr std::uint64_t kLowBits = 0x0101010101010101ULL;
  constexpr unsigned kBitsPerByte = 8;
  const char* at = from;
  if constexpr (std::endian::native == std::endian::little) {
    const std::uint64_t stops = kLowBits * static_cast<std::uint8_t>(stop);
    const std::uint64_t others = kLowBits * static_cast<std::uint8_t>(other);
    for (; static_cast<std::size_t>(end - at) >= sizeof(std::uint64_t); at += sizeof(std::uint64_t)) {
      std::uint64_t word;
      std::memcpy(&word, at, sizeof word);
      std::memcpy(to + (at - from), &word, sizeof word);
      // The lowest flag of either search is exact, so the lowest of both is.
      const std::uint64_t found = ZeroBytesFlagged(word, stops) | ZeroBytesFlagged(word, others);
      if (found != 0) return static_cast<std::size_t>(at - from) + std::countr_zero(found) / kBitsPerByte;
    }
  }
  return CopyBytesBefore(from, at, end, stop, other, to);
}
#endif

}  // namespace byte_run_detail

inline std::size_t CopyRunBefore(const char* from, const char* end, char stop, char* to) noexcept {
  return byte_run_detail::CopyGroupsBefore(from, end, stop, stop, to);
}

inline std::size_t CopyRunBeforeEither(const char* from, const char* end, char stop, char other, char* to) noexcept {
  return byte_run_detail::CopyGroupsBefore(from, end, stop, other, to);
}

}  // namespace torvik
