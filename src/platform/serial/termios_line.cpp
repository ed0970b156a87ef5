// termios_line.cpp - a local serial device through termios.
#include "platform/serial/termios_line.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace torvik {
namespace {

struct RateSpeed {
  std::uint32_t rate;
  speed_t speed;
};

constexpr RateSpeed kRateSpeeds[] = {
    {50, B50},         {75, B75},         {110, B110},       {134, B134},       {150, B150},       {200, B200},
    {300, B300},       {600, B600},       {1200, B1200},     {1800, B1800},     {2400, B2400},     {4800, B4800},
    {9600, B9600},     {19200, B19200},   {38400, B38400},   {57600, B57600},   {115200, B115200}, {230400, B230400},
    {460800, B460800}, {500000, B500000}, {576000, B576000}, {921600, B921600},
};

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

std::uint32_t RateOfTermiosSpeed(speed_t speed) noexcept {
  for (const RateSpeed& entry : kRateSpeeds) {
    if (entry.speed == speed) return entry.rate;
  }
  return 0;
}

std::unique_ptr<TermiosLine> TermiosLine::Open(const std::string& path, std::string& error) {
  FileDescriptor device(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (!device) {
    error = std::strerror(errno);
    return nullptr;
  }
  termios original{};
  if (tcgetattr(device.get(), &original) != 0) {
    error = std::string("not a serial device (") + std::strerror(errno) + ")";
    return nullptr;
  }
  int modemLines = 0;
  bool hasModemLines = true;
  if (ioctl(device.get(), TIOCMGET, &modemLines) != 0) {
    if (!IsNoModemLinesError(errno)) {
      error = std::strerror(errno);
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
  if (tcsetattr(device.get(), TCSANOW, &raw) != 0) {
    error = std::strerror(errno);
    return nullptr;
  }
  return std::unique_ptr<TermiosLine>(new TermiosLine(std::move(device), original, hasModemLines, modemLines));
}

TermiosLine::TermiosLine(FileDescriptor fd, const termios& original, bool hasModemLines, int originalModemLines)
    : BufferedLine(std::move(fd)),
      original_(original),
      hasModemLines_(hasModemLines),
      originalModemLines_(originalModemLines) {
  // Asked once already, at the open: the first status tells it as it was.
  if (hasModemLines_) carrier_ = (originalModemLines_ & TIOCM_CAR) != 0;
}

TermiosLine::~TermiosLine() {
  FlushOutput();
  if (hasModemLines_ && !Gone()) {
    const int raise = originalModemLines_ & kModemLinesRestored;
    const int lower = ~originalModemLines_ & kModemLinesRestored;
    if (raise != 0) ioctl(fd_.get(), TIOCMBIS, &raise);
    if (lower != 0) ioctl(fd_.get(), TIOCMBIC, &lower);
  }
  tcsetattr(fd_.get(), TCSANOW, &original_);
}

bool TermiosLine::IsGoneError(int error) const { return IsLineGoneError(error); }

bool TermiosLine::SetRate(std::uint32_t bitsPerSecond) {
  const speed_t speed = TermiosSpeedOf(bitsPerSecond);
  if (speed == B0 || Gone()) return false;
  termios settings{};
  if (tcgetattr(fd_.get(), &settings) != 0) return false;
  cfsetispeed(&settings, speed);
  cfsetospeed(&settings, speed);
  // 8N1 again, whatever else changed the device meanwhile.
  settings.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB);
  settings.c_cflag |= CS8;
  return tcsetattr(fd_.get(), TCSANOW, &settings) == 0;
}

std::uint32_t TermiosLine::Rate() const {
  termios settings{};
  if (Gone() || tcgetattr(fd_.get(), &settings) != 0) return 0;
  return RateOfTermiosSpeed(cfgetospeed(&settings));
}

ssize_t TermiosLine::ReadSome(std::uint8_t* block, std::size_t size) { return ::read(fd_.get(), block, size); }

ssize_t TermiosLine::WriteSome(const std::uint8_t* data, std::size_t size) { return ::write(fd_.get(), data, size); }

void TermiosLine::RefreshCarrier() {
  if (!hasModemLines_) return;
  int lines = 0;
  if (ioctl(fd_.get(), TIOCMGET, &lines) == 0) {
    carrier_ = (lines & TIOCM_CAR) != 0;
  } else {
    MarkGoneOnError(errno);
  }
}

void TermiosLine::SystemEmptied() {
  // The kernel's buffer is empty; the transmitter may still hold a FIFO's
  // worth, a few milliseconds at the line's rate. A signal cuts it short.
  if (hasModemLines_) tcdrain(fd_.get());
}

std::size_t TermiosLine::SystemQueued() const {
  int queued = 0;
  if (ioctl(fd_.get(), TIOCOUTQ, &queued) != 0 || queued < 0) queued = 0;  // no count from the device: taken as sent
  return static_cast<std::size_t>(queued);
}

void TermiosLine::Write(std::uint8_t byte) {
  if (Gone()) return;
  tx_.Append(byte);
  if (tx_.Full()) FlushOutput();
}

void TermiosLine::SetDtr(bool raise) {
  // What was sent before the DTR change goes out ahead of it.
  FlushOutput();
  if (!hasModemLines_ || Gone()) return;  // a pty: nothing to raise or lower
  const int dtr = TIOCM_DTR;
  if (ioctl(fd_.get(), raise ? TIOCMBIS : TIOCMBIC, &dtr) != 0) MarkGoneOnError(errno);
}

void TermiosLine::PurgeInput() {
  DiscardReceived();
  if (!Gone()) tcflush(fd_.get(), TCIFLUSH);
}

void TermiosLine::PurgeOutput() {
  tx_.Clear();
  if (!Gone()) tcflush(fd_.get(), TCOFLUSH);
}

}  // namespace torvik
