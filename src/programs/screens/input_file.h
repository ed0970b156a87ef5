// input_file.h - a converter's input: an ordinary file opened for reading,
// closed when the object goes.
//
// Only an ordinary file opens (regular_file.h): a FIFO, a device or a
// directory under the name is refused at once, without waiting for a writer or
// reading what never ends.
//
// Blocks() hands the open file to a LineReader as a block source: each block
// is one read() of the reader's whole buffer. Once SIGINT, SIGTERM or SIGHUP
// has come (signals.h) the source fails, so that a conversion stops within a
// block, even inside one long line; the caller tells the two apart by asking
// for the pending signal.
#pragma once

#include <string>

#include "notation/line_reader.h"
#include "platform/regular_file.h"

namespace torvik {

class InputFile {
 public:
  // False when the name holds no ordinary file that can be read.
  bool Open(const std::string& hostPath);
  BlockSource Blocks() const;

 private:
  FileDescriptor file_;
};

}  // namespace torvik
