// escaped_text.h - bytes written as plain, printable ASCII and read back, or
// only shown.
//
// For text from outside (a record's name, a dialled number, what a caller
// typed) that is shown on the sysop's terminal: printable ASCII stays as it
// is, a backslash is doubled, and every other byte is written \xNN (two
// upper-case hex digits), so nothing acts on the terminal and nothing is
// lost. UnescapeText is the reverse and accepts what EscapeText writes, with
// the hex digits in either case. Pure.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace torvik {

std::string EscapeText(std::string_view bytes);
// Nothing when a backslash starts anything but \\ or \xNN.
std::optional<std::string> UnescapeText(std::string_view text);
// For a token shown in a message, not to be read back: printable ASCII as it
// is (a backslash too, so a DOS path reads as written), every other byte
// \xNN, so a byte-order mark or a no-break space in a key shows.
std::string VisibleText(std::string_view bytes);

}  // namespace torvik
