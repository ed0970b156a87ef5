// output_file.h - a file replaced whole or not at all, its bytes gathered
// into large blocks so that a big file costs few system calls.
//
// Full blocks go to a BlockWriter, which writes one while the next is being
// filled (two blocks take turns).
//
// Create() makes a hidden temporary file beside the file to be replaced
// (".NAME.EXT.XXXXXX" in its directory), and Finish() renames it over that
// file once every byte has been written. Until then the old file stays as it
// was: a failed write (a full disk, a file-size limit), a signal or an
// abandoned output removes the temporary file when the object goes, and
// nothing else.
//
// A name that is a symbolic link replaces the file it leads to, so the link
// stays a link; the new file takes the old one's permissions (and its owner
// and group where that is allowed). A name held by anything but an ordinary
// file (a directory, a FIFO, a device) is refused without being opened, and so
// is an ordinary file that may not be written: it could not be replaced in
// place either.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "platform/regular_file.h"
#include "programs/screens/block_writer.h"
#include "support/aligned_block.h"

namespace torvik {

class OutputFile {
 public:
  static constexpr std::size_t kBlockSize = 256 * 1024;
  static constexpr std::size_t kMaxReserve = 4096;

  OutputFile() = default;
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  bool Create(const std::string& hostPath);  // false when the file cannot be replaced
  void Write(std::string_view bytes);
  // Room for `count` bytes (at most kMaxReserve) after the gathered output,
  // for a caller that builds its bytes in place; Commit() adds those it used.
  char* Reserve(std::size_t /*count*/) {
    if (filled_ >= kBlockSize) HandOverBlock();
    return block_.get() + filled_;
  }
  void Commit(std::size_t count) { filled_ += count; }
  // True once a write has failed: what follows is dropped, and Finish() fails.
  bool Failed() const noexcept { return failed_; }
  // Writes what is gathered, closes and puts the new file in place of the
  // old; false when any of it failed (the old file then stays).
  bool Finish();

 private:
  void HandOverBlock();  // the first kBlockSize bytes to the writer, the rest to the other block
  void Discard();        // closes and removes the temporary file

  std::string target_;     // the file to replace
  std::string temporary_;  // the new file until it is whole
  FileDescriptor file_;
  std::unique_ptr<BlockWriter> writer_;  // gone before the file is closed
  AlignedBlock block_;                   // being filled
  AlignedBlock spare_;                   // the other one, possibly still being written
  std::size_t filled_ = 0;
  bool failed_ = false;  // as the writer last told, at a hand-over
};

}  // namespace torvik
