// text_lines.h - reading the sysop's text files (configuration, number lists)
// line by line, as the board's own tools write them.
//
// A line ends at CR LF, at a lone CR or at a lone LF, so files edited on DOS
// and on Unix read alike. Only the first 255 bytes of a line count; the rest
// of a longer line is skipped up to its end. A Ctrl-Z (0x1A) ends the file,
// as it does for DOS text files; a last line without a line end still counts,
// and Torn() tells it apart: a write cut short leaves such a line, and so does
// an editor that ends no line. A UTF-8 byte-order mark (EF BB BF) at the very
// start of the file, as today's editors write one, is no part of the first
// line. Other bytes are passed on as they are: nothing is decoded.
//
// The reader opens under a DOS name (platform/dos_files.h) and never writes.
// Only a regular file opens: a FIFO, a device or a directory fails Open() at
// once, as a name that cannot be opened does; errno then says why.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/regular_file.h"
#include "support/pstring.h"

namespace torvik {

class TextLineReader {
 public:
  TextLineReader() = default;
  TextLineReader(const TextLineReader&) = delete;
  TextLineReader& operator=(const TextLineReader&) = delete;

  // False when the file cannot be opened for reading or is not a regular file.
  bool Open(std::string_view dosName);
  // The next line without its line end; false at the end of the file.
  bool ReadLine(PString& line);
  // The line ReadLine gave last is the file's last, and the file ended in
  // its middle: no line end and no Ctrl-Z after it (or a read failed there).
  bool Torn() const noexcept { return torn_; }
  void Close();

 private:
  int NextByte();  // -1 at the end of the file (or at a Ctrl-Z, or on a read error)
  void SkipByteOrderMark();

  FileDescriptor file_;
  bool ended_ = false;
  bool endMarked_ = false;  // the end was a Ctrl-Z, written on purpose
  bool torn_ = false;
  std::size_t filled_ = 0;
  std::size_t next_ = 0;
  char buffer_[4096];
};

}  // namespace torvik
