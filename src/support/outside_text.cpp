// outside_text.cpp - control bytes of outside text replaced for storing.
#include "support/outside_text.h"

namespace torvik {

namespace {
constexpr unsigned char kFirstPrintable = 0x20;
constexpr unsigned char kDelete = 0x7F;
}  // namespace

void MaskControlBytes(std::span<char> bytes) noexcept {
  for (char& c : bytes) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < kFirstPrintable || byte == kDelete) c = kMaskedControl;
  }
}

}  // namespace torvik
