// console_ops.h - a fuzz input read as console operations, for the targets
// of the screen model and its VT mirror. Windows and positions range a little
// past the screen, so the operations meet the console's own guards.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/console/console.h"

namespace torvik::fuzz {

class ConsoleOps {
 public:
  ConsoleOps(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  // Applies the next operation to every console given; false at the end.
  // `put` sees every byte that goes through Put.
  template <typename... Consoles>
  bool Next(const std::function<void(std::uint8_t)>& put, Consoles&... consoles) {
    if (at_ >= size_) return false;
    const std::uint8_t op = Take() % 10;
    if (op < 5) {
      // Text is most of what a console gets; the control bytes it acts on come often.
      static const std::uint8_t kActedOn[] = {kBell, kBackspace, kLineFeed, kCarriageReturn};
      const std::uint8_t b = Take();
      const std::uint8_t byte = op == 4 ? kActedOn[b % 4] : b;
      put(byte);
      (consoles.Put(byte), ...);
    } else if (op == 5) {
      const std::uint8_t a = Take();
      (consoles.SetAttribute(a), ...);
    } else if (op == 6) {
      (consoles.ClearWindow(), ...);
    } else if (op == 7) {
      const TextWindow w{Take() % 83, Take() % 28, Take() % 83, Take() % 28};
      (consoles.SetWindow(w), ...);
    } else if (op == 8) {
      const int column = Take() % 86 - 2;
      const int row = Take() % 30 - 2;
      (consoles.MoveCursor(column, row), ...);
    } else {
      lastOp_ = kSpecial;
      specialByte_ = Take();
      return true;
    }
    lastOp_ = kOrdinary;
    return true;
  }
  // The last operation was one the caller gives its own meaning to.
  bool Special() const { return lastOp_ == kSpecial; }
  // The byte that came with it.
  std::uint8_t SpecialByte() const { return specialByte_; }

 private:
  enum LastOp { kOrdinary, kSpecial };
  std::uint8_t Take() { return at_ < size_ ? data_[at_++] : 0; }

  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
  LastOp lastOp_ = kOrdinary;
  std::uint8_t specialByte_ = 0;
};

}  // namespace torvik::fuzz
