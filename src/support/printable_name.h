// printable_name.h - a file name, or any text from outside, made safe to show
// on the sysop's terminal.
//
// Names come from the command line and from the disk, and a name may hold any
// byte but "/" and NUL; values read from a configuration file may hold any byte. What reaches the terminal must never
// act on it: control bytes (below 0x20, DEL) and C1 controls (in UTF-8 as U+0080..U+009F), and any byte that is not
// part of well-formed UTF-8, are shown as "?". Printable ASCII and well-formed UTF-8 pass unchanged. Pure.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace torvik {

inline constexpr char kUnshowable = '?';

std::string PrintableName(std::string_view name);

// The character that a well-formed UTF-8 sequence of two to four bytes at
// `at` encodes, and the sequence's length; length 0 where the bytes there are
// ASCII, form no such sequence, or encode a C1 control.
struct Utf8Character {
  char32_t codePoint = 0;
  std::size_t length = 0;
};
Utf8Character Utf8CharacterAt(std::string_view text, std::size_t at) noexcept;

}  // namespace torvik
