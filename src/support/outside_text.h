// outside_text.h - text that callers and files supply, made safe to store.
//
// A user name from the drop file, a number as typed or a modem's answer may
// hold any byte. Written raw into the log or a list, a CR LF would start a
// forged line and an escape sequence would act on the terminal of whoever
// reads the file (tail -f). So every control byte (0x00-0x1F and DEL) is
// stored as "?". Bytes from 0x80 up are the code page's letters and
// line-drawing characters and stay. Pure; nothing allocates.
#pragma once

#include <span>

#include "support/ascii.h"

namespace torvik {

inline constexpr char kMaskedControl = '?';

// The C0 controls and DEL: the bytes that act on a terminal or end a line
// rather than show.
constexpr bool IsControlByte(unsigned char byte) noexcept { return byte < 0x20 || byte == kDelete; }

// Replaces every control byte of bytes with kMaskedControl, in place.
void MaskControlBytes(std::span<char> bytes) noexcept;

}  // namespace torvik
