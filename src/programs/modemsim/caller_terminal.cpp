// caller_terminal.cpp - terminal type names sorted into VT and BBS, and the VT translation.
#include "programs/modemsim/caller_terminal.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "platform/console/cp437.h"
#include "support/ascii.h"

namespace torvik::modemsim {
namespace {

constexpr std::string_view kClearScreen = "\x1b[2J";
constexpr std::string_view kCursorHome = "\x1b[H";

// Names of the VT family as terminals and telnet clients give them; a name
// is of the family when it is one of these or begins with one and a '-' or
// a '.' (xterm-256color, screen.xterm-256color).
constexpr std::string_view kVtNames[] = {"xterm", "linux", "screen", "tmux",    "rxvt",   "konsole",
                                         "gnome", "putty", "vte",    "foot",    "kitty",  "alacritty",
                                         "st",    "eterm", "mlterm", "wezterm", "iterm2", "contour"};

// The control bytes a terminal acts on, sent as they are.
bool ActedOn(std::uint8_t byte) {
  return byte == kNul || byte == kBell || byte == kBackspace || byte == kTab || byte == kLineFeed ||
         byte == kFormFeed || byte == kCarriageReturn || byte == kEscape;
}

}  // namespace

bool IsVtTerminalType(std::string_view name) {
  std::string lower;
  for (char c : name) lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  // The DEC terminals by number: VT100 to VT220 and their kin (vt100, vt102, vt220, vt220-8).
  if (lower.size() >= 5 && lower.compare(0, 2, "vt") == 0 && (lower[2] == '1' || lower[2] == '2') &&
      std::isdigit(static_cast<unsigned char>(lower[3])) != 0 &&
      std::isdigit(static_cast<unsigned char>(lower[4])) != 0) {
    return true;
  }
  return std::any_of(std::begin(kVtNames), std::end(kVtNames), [&](std::string_view family) {
    return lower == family || (lower.size() > family.size() && lower.compare(0, family.size(), family) == 0 &&
                               (lower[family.size()] == '-' || lower[family.size()] == '.'));
  });
}

void VtTranslation::ToTerminal(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>& out) {
  for (std::uint8_t byte : bytes) {
    if (byte < 0x20 ? ActedOn(byte) : byte < static_cast<std::uint8_t>(kDelete)) {
      out.push_back(byte);
    } else {
      const std::string_view glyph = Cp437Utf8(byte);
      out.insert(out.end(), glyph.begin(), glyph.end());
    }
    // ESC [2J as the clear of a BBS terminal, which also homes the cursor.
    if (byte == static_cast<std::uint8_t>(kClearScreen[clearMatched_])) {
      if (++clearMatched_ == kClearScreen.size()) {
        out.insert(out.end(), kCursorHome.begin(), kCursorHome.end());
        clearMatched_ = 0;
      }
    } else {
      clearMatched_ = byte == static_cast<std::uint8_t>(kEscape) ? 1 : 0;
    }
  }
}

void VtTranslation::FromTerminal(std::vector<std::uint8_t>& keys) {
  std::replace(keys.begin(), keys.end(), static_cast<std::uint8_t>(kDelete), static_cast<std::uint8_t>(kBackspace));
}

}  // namespace torvik::modemsim
