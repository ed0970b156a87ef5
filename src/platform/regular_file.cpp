// regular_file.cpp - non-blocking open, fstat check, back to blocking I/O.
#include "platform/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace torvik {
namespace {

// Calls writeSome(from, left, done) until every byte is out, again after a
// signal; the number of bytes that went out.
template <typename WriteSome>
std::size_t WriteAll(const void* buffer, std::size_t count, WriteSome writeSome) {
  const auto* at = static_cast<const unsigned char*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    ssize_t put = writeSome(at + done, count - done, done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) break;
    done += static_cast<std::size_t>(put);
  }
  return done;
}

}  // namespace

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = other.Release();
  }
  return *this;
}

int FileDescriptor::Release() noexcept {
  int fd = fd_;
  fd_ = -1;
  return fd;
}

bool FileDescriptor::Close() noexcept {
  if (fd_ < 0) return true;
  // Linux frees the descriptor even when close() fails, EINTR included: a
  // retry could close a descriptor another part of the program just opened.
  bool closed = ::close(fd_) == 0;
  fd_ = -1;
  return closed;
}

FileDescriptor OpenRegularFile(const std::string& hostPath, int flags, mode_t mode) {
  FileDescriptor file(::open(hostPath.c_str(), flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, mode));
  if (!file) return file;
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) return FileDescriptor();
  if (!S_ISREG(info.st_mode)) {
    int why = S_ISDIR(info.st_mode) ? EISDIR : ENXIO;
    file.Close();
    errno = why;
    return file;
  }
  int status = ::fcntl(file.get(), F_GETFL);
  if (status < 0 || ::fcntl(file.get(), F_SETFL, status & ~O_NONBLOCK) != 0) return FileDescriptor();
  return file;
}

FileDescriptor OpenForAppend(const std::string& hostPath, mode_t mode) {
  return OpenRegularFile(hostPath, O_WRONLY | O_APPEND | O_CREAT, mode);
}

ssize_t ReadBlock(int fd, void* buffer, std::size_t count) {
  for (;;) {
    const ssize_t got = ::read(fd, buffer, count);
    if (got >= 0 || errno != EINTR) return got;
  }
}

ssize_t ReadFully(int fd, void* buffer, std::size_t count) {
  auto* at = static_cast<unsigned char*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    ssize_t got = ReadBlock(fd, at + done, count - done);
    if (got < 0) return -1;
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return static_cast<ssize_t>(done);
}

bool WriteFully(int fd, const void* buffer, std::size_t count) {
  return WriteAll(buffer, count, [fd](const unsigned char* from, std::size_t left, std::size_t) {
           return ::write(fd, from, left);
         }) == count;
}

bool WriteFully(int fd, std::string_view bytes) { return WriteFully(fd, bytes.data(), bytes.size()); }

bool AppendWhole(int fd, std::string_view bytes) {
  std::size_t done = 0;
  off_t start = -1;        // where the first part went
  bool contiguous = true;  // every part went right after the one before
  while (done < bytes.size()) {
    const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put == 0) errno = ENOSPC;  // nothing taken, and nothing said why
    if (put <= 0) break;
    // In append mode the position is the end of what this write put there.
    const off_t end = ::lseek(fd, 0, SEEK_CUR);
    if (end < 0) {
      contiguous = false;
    } else if (start < 0) {
      start = end - put;
    } else if (end - put != start + static_cast<off_t>(done)) {
      contiguous = false;
    }
    done += static_cast<std::size_t>(put);
  }
  if (done == bytes.size()) return true;
  const int why = errno;
  struct stat info {};
  if (done > 0 && contiguous && start >= 0 && ::fstat(fd, &info) == 0 &&
      info.st_size == start + static_cast<off_t>(done)) {
    // Shrinking needs no room; if it fails all the same, the part stays.
    if (::ftruncate(fd, start) != 0) errno = why;
  }
  errno = why;
  return false;
}

std::size_t WriteAt(int fd, const void* buffer, std::size_t count, off_t offset) {
  return WriteAll(buffer, count, [fd, offset](const unsigned char* from, std::size_t left, std::size_t done) {
    return ::pwrite(fd, from, left, offset + static_cast<off_t>(done));
  });
}

bool WriteFullyAt(int fd, const void* buffer, std::size_t count, off_t offset) {
  return WriteAt(fd, buffer, count, offset) == count;
}

}  // namespace torvik
