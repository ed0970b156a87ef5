// text_lines.cpp - line reader over a POSIX descriptor with a small buffer.
#include "board/text_lines.h"

#include <fcntl.h>

#include <string>

#include "platform/dos_files.h"
#include "support/ascii.h"

namespace torvik {

namespace {
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
}  // namespace

bool TextLineReader::Open(std::string_view dosName) {
  Close();
  file_ = OpenRegularFile(HostPath(dosName), O_RDONLY);
  if (!file_) return false;
  ended_ = endMarked_ = torn_ = false;
  filled_ = next_ = 0;
  SkipByteOrderMark();
  return true;
}

void TextLineReader::Close() {
  file_.Close();
  ended_ = true;
}

void TextLineReader::SkipByteOrderMark() {
  // The mark's three bytes lie in the first block unless the file is shorter.
  const ssize_t got = ReadBlock(file_.get(), buffer_, sizeof buffer_);
  if (got <= 0) {
    ended_ = true;
    return;
  }
  filled_ = static_cast<std::size_t>(got);
  if (std::string_view(buffer_, filled_).starts_with(kByteOrderMark)) next_ = kByteOrderMark.size();
}

int TextLineReader::NextByte() {
  if (ended_) return -1;
  if (next_ == filled_) {
    const ssize_t got = ReadBlock(file_.get(), buffer_, sizeof buffer_);
    if (got <= 0) {
      ended_ = true;
      return -1;
    }
    filled_ = static_cast<std::size_t>(got);
    next_ = 0;
  }
  int byte = static_cast<unsigned char>(buffer_[next_++]);
  if (byte == kCtrlZ) {
    ended_ = endMarked_ = true;
    return -1;
  }
  return byte;
}

bool TextLineReader::ReadLine(PString& line) {
  line.clear();
  torn_ = false;
  if (!file_) return false;
  int byte = NextByte();
  if (byte < 0) return false;
  while (byte >= 0 && byte != kCarriageReturn && byte != kLineFeed) {
    line.push_back(static_cast<char>(byte));  // past 255 the byte is dropped
    byte = NextByte();
  }
  if (byte < 0) {
    torn_ = !endMarked_;
  } else if (byte == kCarriageReturn) {
    // CR LF is one line end; a CR alone ends the line by itself.
    int after = NextByte();
    if (after >= 0 && after != kLineFeed) --next_;  // the byte just read is still in the buffer
  }
  return true;
}

}  // namespace torvik
