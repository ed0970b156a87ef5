// regular_file.h - the one way the programs open the files they read or
// replace under names the sysop gave: an owning descriptor, and opens that
// accept a regular file only.
//
// A name in a configuration may lead anywhere: to a FIFO that no one writes,
// a terminal, a tape, a directory. OpenRegularFile never blocks in open()
// (it opens with O_NONBLOCK, so a FIFO without a peer or a device cannot hang
// the start), then refuses with fstat() whatever is not a regular file, and
// only then clears O_NONBLOCK, so reads and writes that follow are the
// ordinary blocking ones. O_CLOEXEC and O_NOCTTY are always added: a
// terminal under a file's name never becomes the controlling one.
//
// FileDescriptor closes what it holds when it goes, however the code around
// it ends (a hook may throw in the middle of a file). The transfer helpers
// retry a transfer that a signal interrupted, and the whole-transfer ones
// partial transfers too, so callers see one result.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace torvik {

class FileDescriptor {
 public:
  FileDescriptor() noexcept = default;
  explicit FileDescriptor(int fd) noexcept : fd_(fd) {}
  ~FileDescriptor() { Close(); }
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.Release()) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept;
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;

  int get() const noexcept { return fd_; }
  bool IsOpen() const noexcept { return fd_ >= 0; }
  explicit operator bool() const noexcept { return IsOpen(); }
  // Hands the descriptor over; this object then holds none.
  int Release() noexcept;
  // Closes now; false when close() reports an error, which for a file just
  // written can be a lost write (NFS reports a full disk there). Closing an
  // empty descriptor succeeds.
  bool Close() noexcept;

 private:
  int fd_ = -1;
};

// Permissions of a file made new, before the umask narrows them.
inline constexpr mode_t kNewFileMode = 0666;

// Opens hostPath with open()'s `flags` (O_RDONLY, O_WRONLY or O_RDWR, with
// O_CREAT, O_EXCL, O_TRUNC, O_APPEND, O_NOFOLLOW as wanted) and `mode` for a
// file it creates. Empty when the open fails or the file is no regular file;
// errno then says why: the open's own error, EISDIR for a directory, ENXIO
// for a FIFO, a device or a socket.
FileDescriptor OpenRegularFile(const std::string& hostPath, int flags, mode_t mode = kNewFileMode);

// For files that only grow (the log, the unwanted list): opened for
// appending, created when missing, refused as above when not a regular file.
FileDescriptor OpenForAppend(const std::string& hostPath, mode_t mode = kNewFileMode);

// One read() of up to count bytes, made again when a signal interrupts it:
// the number read, 0 at the end of the file, or -1 on an error.
ssize_t ReadBlock(int fd, void* buffer, std::size_t count);
// Reads until count bytes are in or the file ends; the number read, or -1 on
// an error.
ssize_t ReadFully(int fd, void* buffer, std::size_t count);
// Writes all count bytes at the file's position (the end, in append mode);
// false on an error such as a full disk.
bool WriteFully(int fd, const void* buffer, std::size_t count);
bool WriteFully(int fd, std::string_view bytes);
// The same at a given offset, the position left as it was.
bool WriteFullyAt(int fd, const void* buffer, std::size_t count, off_t offset);
// As WriteFullyAt, but the number of bytes that went in: count, or fewer
// when a write failed (errno says why).
std::size_t WriteAt(int fd, const void* buffer, std::size_t count, off_t offset);
// For a descriptor in append mode: all the bytes go at the file's end, or
// none stay there. When the system takes only part of them (a full disk, a
// file-size limit), the file is cut back to where they began, but only while
// they are still its last bytes, one run (the size says that nothing was
// appended after them since); otherwise the part stays, joined to what
// followed, and is no line of its own. False, with errno of the failed
// write, when not all of them went.
bool AppendWhole(int fd, std::string_view bytes);

}  // namespace torvik
