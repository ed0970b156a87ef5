// ascii.h - the control bytes this system names, each named here once: the
// line ends and Ctrl-Z of the board's text files, the screen files' colour
// code, the console's BEL, BS, LF and CR, the terminals' ESC, and the keys
// that are bytes (a PC key with a character code is that byte: Enter is CR,
// Backspace BS, Esc ESC). A blank is written ' ', a NUL that ends a C string
// '\0'; the codes of one protocol (telnet, RFC 2217, AVATAR's ^V commands)
// stay in its own header.
#pragma once

namespace torvik {

inline constexpr char kNul = '\x00';
// A screen file's colour code (Ctrl-A): the byte after it is a text attribute.
inline constexpr char kColourCode = '\x01';
inline constexpr char kBell = '\x07';
inline constexpr char kBackspace = '\x08';
inline constexpr char kTab = '\x09';
inline constexpr char kLineFeed = '\x0A';
inline constexpr char kFormFeed = '\x0C';  // AVATAR's clear screen
inline constexpr char kCarriageReturn = '\x0D';
inline constexpr char kCtrlZ = '\x1A';  // DOS's end of a text file
inline constexpr char kEscape = '\x1B';
inline constexpr char kDelete = '\x7F';

}  // namespace torvik
