// aligned_block.h - a heap block of bytes that starts on a page boundary.
//
// The kernel copies a file's bytes into a read() buffer many times slower
// when the buffer does not start on a cache-line boundary (seen as six times
// on AMD processors, where the copy is a `rep movsb`), and malloc gives large
// blocks an address 16 bytes past a page. The converters' blocks therefore
// start on a page, which covers every cache-line size.
#pragma once

#include <cstddef>
#include <memory>
#include <new>

namespace torvik {

inline constexpr std::size_t kBlockAlignment = 4096;

struct AlignedBlockDelete {
  void operator()(char* block) const noexcept { ::operator delete[](block, std::align_val_t{kBlockAlignment}); }
};

using AlignedBlock = std::unique_ptr<char[], AlignedBlockDelete>;

inline AlignedBlock NewAlignedBlock(std::size_t size) {
  return AlignedBlock(new (std::align_val_t{kBlockAlignment}) char[size]);
}

}  // namespace torvik
