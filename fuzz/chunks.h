// chunks.h - a byte stream cut into pieces of changing sizes, for targets
// that check a decoder gives the same result however its input arrives.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace torvik::fuzz {

// Pieces of 1 to `longest` bytes, their sizes cycling, that cover the stream.
inline std::vector<std::span<const std::uint8_t>> Chunks(std::span<const std::uint8_t> stream, std::size_t longest) {
  std::vector<std::span<const std::uint8_t>> chunks;
  std::size_t next = 1;
  for (std::size_t at = 0; at < stream.size();) {
    std::size_t size = next < stream.size() - at ? next : stream.size() - at;
    chunks.push_back(stream.subspan(at, size));
    at += size;
    next = next % longest + 1;
  }
  return chunks;
}

}  // namespace torvik::fuzz
