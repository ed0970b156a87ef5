// Channel::ShowFile: a screen file, byte for byte, through the colour-code reader.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>

#include "door/channel.h"
#include "platform/dos_files.h"

namespace torvik {
namespace {

// Closes the descriptor however the call ends (a hook may throw mid-file).
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// Opened for reading only: a screen installed read-only must still show.
// O_NONBLOCK keeps a FIFO under the name from hanging the open; only an
// ordinary file counts as a screen file (a directory or a device never ends).
int OpenScreenFile(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return -1;
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

void Channel::ShowFile(const PString& name) {
  RunIdleHooks();
  FileDescriptor file(OpenScreenFile(HostPath(name.view())));
  if (file.get() < 0) {
    PString message("Unable to open ");
    message.append(name.view());
    message.append(".");
    WriteCodedLine(message);
    return;
  }
  auto block = std::make_unique<std::uint8_t[]>(kShowFileBlockSize);
  for (;;) {
    ssize_t got = read(file.get(), block.get(), kShowFileBlockSize);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got <= 0) break;  // end of file, or the file cannot be read further
    for (ssize_t i = 0; i < got; ++i) WriteCodedChar(block[static_cast<std::size_t>(i)]);
  }
}

}  // namespace torvik
