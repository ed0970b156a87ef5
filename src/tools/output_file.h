// output_file.h - a file created for writing, its bytes gathered into large
// blocks so that a big file costs few system calls.
//
// Create() replaces a file of that name. A write error is remembered and
// reported by Finish(). A file that is not finished without error is removed
// when the object goes, so that a failed conversion leaves no half-written
// output behind (nor a file of that name from before: it was replaced). Only
// an ordinary file is removed: a name that leads to a device stays.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace torvik {

class OutputFile {
 public:
  static constexpr std::size_t kBlockSize = 64 * 1024;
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
    if (filled_ >= kBlockSize) WriteBlock();
    return block_.get() + filled_;
  }
  void Commit(std::size_t count) { filled_ += count; }
  // Writes what is gathered and closes; false when any write failed (the file
  // is then removed).
  bool Finish();

 private:
  bool WriteOut(const char* bytes, std::size_t count);
  void WriteBlock();  // the first kBlockSize bytes out, the rest to the front
  void Discard();
  void Remove();

  std::string path_;
  int fd_ = -1;
  std::unique_ptr<char[]> block_;
  std::size_t filled_ = 0;
  bool failed_ = false;
  bool removable_ = false;
};

}  // namespace torvik
