// terminal_console.cpp - the console mirrored on the sysop's terminal, or plain bytes without one.
#include "platform/console/terminal_console.h"

#include <langinfo.h>
#include <locale.h>
#include <poll.h>
#include <time.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "platform/signals.h"

namespace torvik {
namespace {

// Output gathers up to this much before it is written without a Flush().
constexpr std::size_t kWriteThreshold = 16 * 1024;
constexpr std::size_t kReadBlock = 256;
// A wait for room on the screen wakes this often to look for a signal.
constexpr int kRoomWaitMs = 50;
// No more than a pipe takes in one step once poll() has seen room, so that a
// write rarely sleeps in the kernel, where a signal that came just before it
// could not wake it.
constexpr std::size_t kWriteChunk = 4096;

std::int64_t MonotonicMilliseconds() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

bool NamesUtf8(std::string_view name) {
  std::string lower;
  for (char c : name) {
    if (c != '-' && c != '_') lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  }
  return lower.find("utf8") != std::string::npos;
}

bool Utf8Chosen(TerminalCharset charset) {
  switch (charset) {
    case TerminalCharset::Utf8:
      return true;
    case TerminalCharset::EightBit:
      return false;
    case TerminalCharset::FromLocale:
      break;
  }
  return LocaleIsUtf8();
}

VtStyle StyleOf(bool outputIsTerminal, bool utf8) {
  if (!outputIsTerminal) return utf8 ? VtStyle::PlainUtf8 : VtStyle::Plain;
  return utf8 ? VtStyle::Utf8Terminal : VtStyle::ByteTerminal;
}

}  // namespace

bool LocaleIsUtf8() {
  // newlocale reads the same variables as setlocale(LC_CTYPE, "") without
  // changing the process's locale (the string routines rely on "C" rules).
  if (locale_t locale = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0)); locale != static_cast<locale_t>(0)) {
    bool utf8 = NamesUtf8(nl_langinfo_l(CODESET, locale));
    freelocale(locale);
    return utf8;
  }
  // A locale that is named but not installed still tells what the terminal speaks.
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') return NamesUtf8(value);
  }
  return false;
}

TerminalConsole::TerminalConsole(TerminalOptions options)
    : options_(options),
      utf8_(Utf8Chosen(options.charset)),
      outputIsTerminal_(isatty(options.outputFd) == 1),
      screen_(StyleOf(outputIsTerminal_, utf8_)),
      decoder_(utf8_) {
  if (outputIsTerminal_) {
    resizeWatch_ = std::make_unique<ResizeWatch>();
    if (const std::optional<TerminalSize> size = TerminalSizeOf(options_.outputFd)) {
      screen_.SetTerminalSize(size->columns, size->rows);
    }
  }
  if (options_.readKeys) {
    auto keyboard = std::make_unique<RawKeyboard>(options_.inputFd);
    if (keyboard->Active()) keyboard_ = std::move(keyboard);
  }
}

TerminalConsole::~TerminalConsole() {
  screen_.Finish();
  WriteOut();
  keyboard_.reset();
}

void TerminalConsole::Put(std::uint8_t byte) {
  screen_.Put(byte);
  WriteOutIfLarge();
}

void TerminalConsole::PutText(std::string_view text) {
  screen_.PutText(text);
  WriteOutIfLarge();
}

void TerminalConsole::PutGlyph(std::uint8_t byte) {
  screen_.PutGlyph(byte);
  WriteOutIfLarge();
}

void TerminalConsole::ClearWindow() {
  screen_.ClearWindow();
  WriteOutIfLarge();
}

void TerminalConsole::SetWindow(const TextWindow& window) {
  screen_.SetWindow(window);
  WriteOutIfLarge();
}

void TerminalConsole::MoveCursor(int column, int row) {
  screen_.MoveCursor(column, row);
  WriteOutIfLarge();
}

bool TerminalConsole::KeyWaiting() {
  FollowResize();
  if (keyboard_ == nullptr) return false;
  if (!screen_.KeyWaiting()) ReadKeyboard();
  return screen_.KeyWaiting();
}

std::uint8_t TerminalConsole::ReadKeyByte() { return screen_.ReadKeyByte(); }

int TerminalConsole::KeyboardDescriptor() const {
  return keyboard_ != nullptr && !keyboardLost_ ? options_.inputFd : -1;
}

int TerminalConsole::MillisecondsToHeldKey() const {
  if (!decoder_.Waiting()) return -1;
  return static_cast<int>(std::max<std::int64_t>(decoder_.Deadline() - MonotonicMilliseconds(), 0));
}

bool TerminalConsole::KeyboardEnded() const {
  return (keyboard_ == nullptr || keyboardLost_) && screen_.Model().KeysQueued() == 0;
}

void TerminalConsole::Flush() {
  FollowResize();
  screen_.PlaceCursor();
  WriteOut();
}

void TerminalConsole::FollowResize() {
  if (resizeWatch_ == nullptr || !resizeWatch_->TakeResized()) return;
  if (const std::optional<TerminalSize> size = TerminalSizeOf(options_.outputFd)) {
    screen_.SetTerminalSize(size->columns, size->rows);
  }
}

void TerminalConsole::ReadKeyboard() {
  std::string keys;
  if (!keyboardLost_) {
    pollfd watch{options_.inputFd, POLLIN, 0};
    if (poll(&watch, 1, 0) > 0) {
      if ((watch.revents & POLLIN) != 0) {
        char block[kReadBlock];
        ssize_t got = read(options_.inputFd, block, sizeof block);
        if (got > 0) {
          decoder_.Feed(std::string_view(block, static_cast<std::size_t>(got)), MonotonicMilliseconds(), keys);
        } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
          // Readable yet nothing to read: the terminal has hung up.
          keyboardLost_ = true;
        }
      } else if ((watch.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
        // A hung-up terminal would wake every poll at once: stop watching it.
        keyboardLost_ = true;
      }
    }
  }
  decoder_.Expire(MonotonicMilliseconds(), keys);
  screen_.Model().PushKeys(keys);
}

void TerminalConsole::WriteOutIfLarge() {
  if (screen_.Output().size() >= kWriteThreshold) WriteOut();
}

void TerminalConsole::WriteOut() {
  std::string& out = screen_.Output();
  std::size_t done = 0;
  while (done < out.size()) {
    // A screen that takes nothing (a pipe nobody reads, a terminal held by
    // flow control) must not hold the run: once a signal is pending, what it
    // does not take at once is dropped, so the record is still handed back.
    pollfd watch{options_.outputFd, POLLOUT, 0};
    const int ready = poll(&watch, 1, PendingSignal() != 0 ? 0 : kRoomWaitMs);
    if (ready < 0 && errno != EINTR) break;
    if (ready <= 0) {
      if (PendingSignal() != 0) break;
      continue;
    }
    ssize_t wrote = write(options_.outputFd, out.data() + done, std::min(out.size() - done, kWriteChunk));
    if (wrote > 0) {
      done += static_cast<std::size_t>(wrote);
    } else if (wrote < 0 && (errno == EINTR || errno == EAGAIN)) {
      continue;
    } else {
      // The screen has gone (closed pipe, hung-up terminal): showing cannot
      // fail for the program, so what is left is dropped.
      break;
    }
  }
  out.clear();
}

}  // namespace torvik
