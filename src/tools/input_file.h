// input_file.h - a file opened for reading, closed when the object goes.
//
// Blocks() hands the open file to a LineReader as a block source: each block
// is one read() of the reader's whole buffer, retried when a signal breaks it.
#pragma once

#include <string>

#include "tools/line_reader.h"

namespace torvik {

class InputFile {
 public:
  InputFile() = default;
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // False when the file cannot be opened for reading, or is a directory.
  bool Open(const std::string& hostPath);
  BlockSource Blocks() const;

 private:
  int fd_ = -1;
};

}  // namespace torvik
