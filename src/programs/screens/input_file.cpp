// input_file.cpp - reading a whole file in large blocks.
#include "programs/screens/input_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/signals.h"

namespace torvik {
namespace {

constexpr long kReadStopped = -1;  // a failure to the reader; the caller sees the signal

}  // namespace

bool InputFile::Open(const std::string& hostPath) {
  file_ = OpenRegularFile(hostPath, O_RDONLY);
  return file_.IsOpen();
}

BlockSource InputFile::Blocks() const {
  int fd = file_.get();
  return [fd](char* into, std::size_t room) -> long {
    for (;;) {
      if (PendingSignal() != 0) return kReadStopped;
      ssize_t count = read(fd, into, room);
      if (count >= 0 || errno != EINTR) return static_cast<long>(count);
    }
  };
}

}  // namespace torvik
