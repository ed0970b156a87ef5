// output_file.h - a file created for writing, its bytes gathered into large
// blocks so that a big file costs few system calls.
//
// Create() replaces a file of that name. Full blocks go to a BlockWriter,
// which writes one while the next is being filled (two blocks take turns). A
// write error is remembered and reported by Finish(). A file that is not
// finished without error is removed when the object goes, so that a failed
// conversion leaves no half-written output behind (nor a file of that name
// from before: it was replaced). Only an ordinary file is removed: a name that
// leads to a device stays.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "tools/aligned_block.h"
#include "tools/block_writer.h"

namespace torvik {

class OutputFile {
 public:
  static constexpr std::size_t kBlockSize = 256 * 1024;
  static constexpr std::size_t kMaxReserve = 4096;

  OutputFile() = default;
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  bool Create(const std::string& hostPath);  // false when it cannot be created
  void Write(std::string_view bytes);
  // Room for `count` bytes (at most kMaxReserve) after the gathered output,
  // for a caller that builds its bytes in place; Commit() adds those it used.
  char* Reserve(std::size_t /*count*/) {
    if (filled_ >= kBlockSize) HandOverBlock();
    return block_.get() + filled_;
  }
  void Commit(std::size_t count) { filled_ += count; }
  // Writes what is gathered and closes; false when any write failed (the file
  // is then removed).
  bool Finish();

 private:
  void HandOverBlock();  // the first kBlockSize bytes to the writer, the rest to the other block
  void Discard();
  void Remove();

  std::string path_;
  int fd_ = -1;
  std::unique_ptr<BlockWriter> writer_;  // gone before the file is closed
  AlignedBlock block_;  // being filled
  AlignedBlock spare_;  // the other one, possibly still being written
  std::size_t filled_ = 0;
  bool removable_ = false;
};

}  // namespace torvik
