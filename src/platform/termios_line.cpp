// termios_line.cpp - a local serial device through termios.
#include "platform/termios_line.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/fossil.h"

namespace torvik {
namespace {

struct RateSpeed {
  std::uint32_t rate;
  speed_t speed;
};

constexpr RateSpeed kRateSpeeds[] = {
    {50, B50},         {75, B75},         {110, B110},       {134, B134},       {150, B150},
    {200, B200},       {300, B300},       {600, B600},       {1200, B1200},     {1800, B1800},
    {2400, B2400},     {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
    {57600, B57600},   {115200, B115200}, {230400, B230400}, {460800, B460800}, {500000, B500000},
    {576000, B576000}, {921600, B921600},
};

constexpr std::size_t kReadBlock = 4096;
// Unread input kept before the kernel is left to hold the rest.
constexpr std::size_t kRxLimit = 65536;
constexpr int kModemLinesRestored = TIOCM_DTR | TIOCM_RTS;

// Errors after which the device is no longer there (unplugged, hung up).
bool IsLineGoneError(int error) { return error == EIO || error == ENXIO || error == ENODEV || error == EBADF; }

// A device without modem-control lines answers the modem ioctls so.
bool IsNoModemLinesError(int error) { return error == ENOTTY || error == EINVAL; }

}  // namespace

speed_t TermiosSpeedOf(std::uint32_t bitsPerSecond) noexcept {
  for (const RateSpeed& entry : kRateSpeeds) {
    if (entry.rate == bitsPerSecond) return entry.speed;
  }
  return B0;
}

std::unique_ptr<TermiosLine> TermiosLine::Open(const std::string& path, std::string& error) {
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = std::strerror(errno);
    return nullptr;
  }
  termios original{};
  if (tcgetattr(fd, &original) != 0) {
    error = std::string("not a serial device (") + std::strerror(errno) + ")";
    ::close(fd);
    return nullptr;
  }
  int modemLines = 0;
  bool hasModemLines = true;
  if (ioctl(fd, TIOCMGET, &modemLines) != 0) {
    if (!IsNoModemLinesError(errno)) {
      error = std::strerror(errno);
      ::close(fd);
      return nullptr;
    }
    hasModemLines = false;
  }

  termios raw = original;
  cfmakeraw(&raw);
  raw.c_iflag &= ~static_cast<tcflag_t>(IXOFF | IXANY);
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB);
  raw.c_cflag |= CS8 | CREAD | CLOCAL;
  // One byte satisfies a read; O_NONBLOCK turns "none yet" into EAGAIN, so a
  // read of 0 bytes can only mean the device has hung up.
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(fd, TCSANOW, &raw) != 0) {
    error = std::strerror(errno);
    ::close(fd);
    return nullptr;
  }
  return std::unique_ptr<TermiosLine>(new TermiosLine(fd, original, hasModemLines, modemLines));
}

TermiosLine::TermiosLine(int fd, const termios& original, bool hasModemLines, int originalModemLines)
    : fd_(fd), original_(original), hasModemLines_(hasModemLines), originalModemLines_(originalModemLines) {}

TermiosLine::~TermiosLine() {
  FlushOutput();
  if (hasModemLines_ && !gone_) {
    const int raise = originalModemLines_ & kModemLinesRestored;
    const int lower = ~originalModemLines_ & kModemLinesRestored;
    if (raise != 0) ioctl(fd_, TIOCMBIS, &raise);
    if (lower != 0) ioctl(fd_, TIOCMBIC, &lower);
  }
  tcsetattr(fd_, TCSANOW, &original_);
  ::close(fd_);
}

void TermiosLine::MarkGoneOnError(int error) {
  if (IsLineGoneError(error)) {
    gone_ = true;
    tx_.Clear();
  }
}

bool TermiosLine::SetRate(std::uint32_t bitsPerSecond) {
  const speed_t speed = TermiosSpeedOf(bitsPerSecond);
  if (speed == B0 || gone_) return false;
  termios settings{};
  if (tcgetattr(fd_, &settings) != 0) return false;
  cfsetispeed(&settings, speed);
  cfsetospeed(&settings, speed);
  // 8N1 again, whatever else changed the device meanwhile.
  settings.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB);
  settings.c_cflag |= CS8;
  return tcsetattr(fd_, TCSANOW, &settings) == 0;
}

void TermiosLine::ReadAvailable() {
  while (!gone_ && rx_.size() - rxHead_ < kRxLimit) {
    if (rxHead_ == rx_.size()) {
      rx_.clear();
      rxHead_ = 0;
    }
    std::uint8_t block[kReadBlock];
    const ssize_t got = ::read(fd_, block, sizeof block);
    if (got > 0) {
      rx_.insert(rx_.end(), block, block + got);
      if (static_cast<std::size_t>(got) < sizeof block) return;
    } else if (got == 0) {
      gone_ = true;  // hung up: a pty whose other end closed
      tx_.Clear();
    } else {
      if (errno != EAGAIN && errno != EINTR) MarkGoneOnError(errno);
      return;
    }
  }
}

void TermiosLine::RefreshModemLines() {
  if (!hasModemLines_ || gone_) return;
  int lines = 0;
  if (ioctl(fd_, TIOCMGET, &lines) == 0) {
    carrier_ = (lines & TIOCM_CAR) != 0;
  } else {
    MarkGoneOnError(errno);
  }
}

std::uint16_t TermiosLine::Status() {
  if (tx_.NoteStatus()) FlushOutput();
  const auto now = std::chrono::steady_clock::now();
  if (tx_.Polling() || now - lastRefresh_ >= kStatusRefreshInterval) {
    lastRefresh_ = now;
    ReadAvailable();
    RefreshModemLines();
  }
  std::uint16_t status = kStatusAlwaysSet;
  if (rxHead_ < rx_.size()) status |= kStatusDataReady;
  if (gone_) return status | kStatusRoom | kStatusOutputEmpty;  // no carrier; sends are dropped
  if (carrier_) status |= kStatusCarrier;
  if (tx_.HasRoom()) status |= kStatusRoom;
  if (tx_.Empty()) {
    int queued = 0;
    if (ioctl(fd_, TIOCOUTQ, &queued) != 0) queued = 0;  // no count from the device: taken as sent
    if (queued == 0) status |= kStatusOutputEmpty;
  }
  return status;
}

void TermiosLine::Write(std::uint8_t byte) {
  tx_.NoteSend();
  if (gone_) return;
  tx_.Append(std::span(&byte, 1));
  if (tx_.Full()) FlushOutput();
}

void TermiosLine::FlushOutput() {
  if (gone_) return;
  const auto result = tx_.WriteOut([this](const std::uint8_t* data, std::size_t size) -> long {
    for (;;) {
      const ssize_t written = ::write(fd_, data, size);
      if (written >= 0) return written;
      if (errno == EINTR) continue;
      if (errno == EAGAIN) return 0;
      return -1;
    }
  });
  if (result == TxBuffer::WriteResult::kFailed) {
    MarkGoneOnError(errno);
    // An error that leaves the device in place (a framing fault of the
    // driver) would repeat on every write: drop the block rather than hang.
    tx_.Clear();
  }
}

std::optional<std::uint8_t> TermiosLine::Read() {
  for (;;) {
    if (rxHead_ < rx_.size()) return rx_[rxHead_++];
    if (gone_) return std::nullopt;
    FlushOutput();
    pollfd fd{fd_, static_cast<short>(POLLIN | (tx_.Empty() ? 0 : POLLOUT)), 0};
    if (::poll(&fd, 1, -1) < 0) {
      if (errno == EINTR) return std::nullopt;  // the program has a signal to act on
      continue;
    }
    if ((fd.revents & POLLOUT) != 0) FlushOutput();
    if ((fd.revents & (POLLIN | POLLHUP | POLLERR)) != 0) ReadAvailable();
    if ((fd.revents & POLLNVAL) != 0) gone_ = true;
  }
}

void TermiosLine::SetDtr(bool raise) {
  // What was sent before the DTR change goes out ahead of it.
  FlushOutput();
  if (!hasModemLines_ || gone_) return;  // a pty: nothing to raise or lower
  const int dtr = TIOCM_DTR;
  if (ioctl(fd_, raise ? TIOCMBIS : TIOCMBIC, &dtr) != 0) MarkGoneOnError(errno);
}

void TermiosLine::PurgeInput() {
  rx_.clear();
  rxHead_ = 0;
  if (!gone_) tcflush(fd_, TCIFLUSH);
}

void TermiosLine::PurgeOutput() {
  tx_.Clear();
  if (!gone_) tcflush(fd_, TCOFLUSH);
}

void TermiosLine::AwaitOutput(int timeoutMs) {
  FlushOutput();
  if (gone_) return;
  // Only POLLOUT: unread input must not wake a writer over and over.
  pollfd fd{fd_, static_cast<short>(tx_.Empty() ? 0 : POLLOUT), 0};
  ::poll(&fd, 1, timeoutMs);
  if ((fd.revents & POLLOUT) != 0) FlushOutput();
  if ((fd.revents & (POLLHUP | POLLERR)) != 0) ReadAvailable();
}

void TermiosLine::AddPollDescriptors(std::vector<pollfd>& fds) const {
  if (gone_) return;
  fds.push_back(pollfd{fd_, static_cast<short>(POLLIN | (tx_.Empty() ? 0 : POLLOUT)), 0});
}

}  // namespace torvik
