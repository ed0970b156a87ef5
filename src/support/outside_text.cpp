// outside_text.cpp - control bytes of outside text replaced for storing.
#include "support/outside_text.h"

namespace torvik {

void MaskControlBytes(std::span<char> bytes) noexcept {
  for (char& c : bytes) {
    if (IsControlByte(static_cast<unsigned char>(c))) c = kMaskedControl;
  }
}

}  // namespace torvik
