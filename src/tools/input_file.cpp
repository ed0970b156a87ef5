// input_file.cpp - reading a whole file in large blocks.
#include "tools/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace torvik {

InputFile::~InputFile() {
  if (fd_ >= 0) close(fd_);
}

bool InputFile::Open(const std::string& hostPath) {
  int fd = open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info;
  // A directory opens for reading on POSIX systems but has no bytes to give.
  if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

BlockSource InputFile::Blocks() const {
  int fd = fd_;
  return [fd](char* into, std::size_t room) -> long {
    for (;;) {
      ssize_t count = read(fd, into, room);
      if (count >= 0 || errno != EINTR) return static_cast<long>(count);
    }
  };
}

}  // namespace torvik
