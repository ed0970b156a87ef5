// line_reader.h - text lines as the board's text files hold them, read in
// large blocks so that a big file costs few system calls.
//
// The line rules: a line ends at a CR, and a LF directly after that CR belongs
// to the line end; a LF anywhere else is an ordinary byte of the line. A
// Ctrl-Z ends the input, it and all after it ignored. The end of the input ends
// the last line, with or without a line end, and an empty input has no lines.
// A line longer than 255 bytes is cut at 255 and the rest of it skipped.
//
// The bytes come from a block source (a file, or a string in tests); the
// reader never asks the source again once it has reported its end, or once a
// Ctrl-Z has been read.
#pragma once

#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>
#include <string_view>

#include "support/aligned_block.h"
#include "support/ascii.h"
#include "support/pstring.h"

namespace torvik {

// Fills at most `room` bytes at `into`; returns the count, 0 at the end, or
// a negative value when reading failed.
using BlockSource = std::function<long(char* into, std::size_t room)>;

class LineReader {
 public:
  static constexpr std::size_t kDefaultBlockSize = 256 * 1024;

  explicit LineReader(BlockSource source, std::size_t blockSize = kDefaultBlockSize);

  // The next line, without its line end and at most 255 bytes; false when the
  // input is used up or reading failed (Failed() tells which). The view holds
  // until the next call.
  bool Next(std::string_view& line) {
    // The common case inline: a whole line that lies in the block.
    std::size_t at = at_;
    if (skipLf_ && at != filled_ && block_[at] == kLineFeed) ++at;
    if (at != filled_) {
      const char* start = block_.get() + at;
      const void* cr = std::memchr(start, kCarriageReturn, filled_ - at);
      if (cr != nullptr) {
        std::size_t span = static_cast<std::size_t>(static_cast<const char*>(cr) - start);
        at_ = at + span + 1;
        skipLf_ = true;
        line = std::string_view(start, span < PString::kMaxLength ? span : PString::kMaxLength);
        return true;
      }
    }
    return NextSlowly(line);
  }
  bool Next(PString& line);
  bool Failed() const noexcept { return failed_; }

 private:
  bool Fill();                              // false when no further byte comes: the end, a Ctrl-Z, or failure
  bool NextSlowly(std::string_view& line);  // every case: an LF to skip, a block to read, a carried line

  BlockSource source_;
  std::size_t blockSize_;
  AlignedBlock block_;
  std::size_t at_ = 0;
  std::size_t filled_ = 0;  // the block's bytes up to the end or up to a Ctrl-Z
  bool ended_ = false;      // nothing more will be read from the source
  bool failed_ = false;
  bool skipLf_ = false;                // the last line ended at a CR: a LF right after it belongs to it
  char carried_[PString::kMaxLength];  // a line that runs over the end of a block
};

}  // namespace torvik
