// line_reader.cpp - the board's text-line rules over a buffered block source.
//
// A Ctrl-Z is looked for once per block, which then ends at it; a line is
// looked for with one search for its CR, and handed out where it lies in the
// block unless it runs over the block's end.
#include "notation/line_reader.h"

#include <cstring>
#include <utility>

namespace torvik {

LineReader::LineReader(BlockSource source, std::size_t blockSize)
    : source_(std::move(source)), blockSize_(blockSize == 0 ? 1 : blockSize), block_(NewAlignedBlock(blockSize_)) {}

bool LineReader::Fill() {
  at_ = filled_ = 0;
  if (ended_) return false;
  long count = source_(block_.get(), blockSize_);
  if (count <= 0) {
    ended_ = true;
    failed_ = count < 0;
    return false;
  }
  filled_ = static_cast<std::size_t>(count);
  if (const void* eot = std::memchr(block_.get(), kCtrlZ, filled_)) {
    filled_ = static_cast<std::size_t>(static_cast<const char*>(eot) - block_.get());
    ended_ = true;
  }
  return filled_ != 0;
}

bool LineReader::NextSlowly(std::string_view& line) {
  line = {};
  if (at_ == filled_ && !Fill()) return false;
  if (skipLf_) {
    skipLf_ = false;
    if (block_[at_] == kLineFeed && ++at_ == filled_ && !Fill()) return false;
  }

  // From here on there is a line, even if the input ends before its line end.
  std::size_t carried = 0;
  for (;;) {
    const char* start = block_.get() + at_;
    std::size_t available = filled_ - at_;
    const char* cr = static_cast<const char*>(std::memchr(start, kCarriageReturn, available));
    std::size_t span = cr != nullptr ? static_cast<std::size_t>(cr - start) : available;
    at_ += span;
    if (cr != nullptr) {
      ++at_;
      skipLf_ = true;
    }
    if (carried == 0 && cr != nullptr) {
      line = std::string_view(start, span < PString::kMaxLength ? span : PString::kMaxLength);
      return true;
    }
    // The rest of a line cut at 255 is skipped, however many blocks it spans.
    std::size_t keep = PString::kMaxLength - carried;
    if (span < keep) keep = span;
    std::memcpy(carried_ + carried, start, keep);
    carried += keep;
    line = std::string_view(carried_, carried);
    if (cr != nullptr) return true;
    if (!Fill()) return !failed_;
  }
}

bool LineReader::Next(PString& line) {
  std::string_view view;
  bool more = Next(view);
  line.assign(view);
  return more;
}

}  // namespace torvik
