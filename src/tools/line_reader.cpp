// line_reader.cpp - the board's text-line rules over a buffered block source.
#include "tools/line_reader.h"

#include <cstring>
#include <utility>

namespace torvik {

LineReader::LineReader(BlockSource source, std::size_t blockSize)
    : source_(std::move(source)), block_(new char[blockSize == 0 ? 1 : blockSize]),
      blockSize_(blockSize == 0 ? 1 : blockSize) {}

bool LineReader::Fill() {
  if (ended_) return false;
  long count = source_(block_.get(), blockSize_);
  if (count <= 0) {
    ended_ = true;
    failed_ = count < 0;
    return false;
  }
  at_ = 0;
  filled_ = static_cast<std::size_t>(count);
  return true;
}

bool LineReader::Next(PString& line) {
  line.clear();
  if (at_ == filled_ && !Fill()) return false;
  if (skipLf_) {
    skipLf_ = false;
    if (block_[at_] == kLineEndLf) {
      ++at_;
      if (at_ == filled_ && !Fill()) return false;
    }
  }
  if (block_[at_] == kEndOfText) {
    ended_ = true;
    at_ = filled_ = 0;
    return false;
  }

  // From here on there is a line, even if the input ends before its line end.
  for (;;) {
    const char* start = block_.get() + at_;
    std::size_t available = filled_ - at_;
    const char* cr = static_cast<const char*>(std::memchr(start, kLineEndCr, available));
    std::size_t span = cr != nullptr ? static_cast<std::size_t>(cr - start) : available;
    const char* eot = static_cast<const char*>(std::memchr(start, kEndOfText, span));
    if (eot != nullptr) {
      line.append(std::string_view(start, static_cast<std::size_t>(eot - start)));
      ended_ = true;
      at_ = filled_ = 0;
      return true;
    }
    line.append(std::string_view(start, span));  // cuts at 255: the rest of a long line is skipped
    at_ += span;
    if (cr != nullptr) {
      ++at_;
      skipLf_ = true;
      return true;
    }
    if (!Fill()) return !failed_;
  }
}

}  // namespace torvik
