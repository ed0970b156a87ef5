// Channel::ReadLine: the edit field of one input line.
#include <algorithm>

#include "door/channel.h"
#include "platform/console/console.h"

namespace torvik {

void Channel::ReadLine(PString& s, std::uint8_t maxLen) {
  // A field of no cells cannot hold a cursor: nothing is drawn or read.
  if (maxLen == 0) {
    s.clear();
    return;
  }
  const std::size_t cells = maxLen;
  if (s.size() > cells) s.resize(cells);

  RunIdleHooks();
  // The pre-filled text is the caller's record's: drawn on the console, sent as it is.
  for (std::size_t i = 0; i < s.size(); ++i) WriteGlyph(s.byte(i));
  for (std::size_t i = s.size(); i < cells; ++i) WriteChar(' ');
  // A full field leaves the cursor on its last character, not past the field.
  std::size_t back = s.size() == cells ? 1 : cells - s.size();
  for (std::size_t i = 0; i < back; ++i) WriteChar(kBackspace);

  std::size_t pos = s.size() + 1;  // where the next typed character goes
  for (;;) {
    std::uint8_t key = ReadKey();
    if (key == kCarriageReturn) break;
    if (key == kBackspace) {
      if (pos > 1) {
        // In a full field the cursor already stands on the last character.
        if (pos <= cells) WriteChar(kBackspace);
        WriteChar(' ');
        WriteChar(kBackspace);
        --pos;
        s.resize(pos - 1);
      }
      continue;
    }
    if (!AllowedChars.test(key)) continue;

    WriteChar((InputFlags & kInputEchoMask) != 0 ? MaskChar : key);
    if (pos >= cells) WriteChar(kBackspace);  // the cursor stays on the last cell
    if (pos > cells) {
      s[cells - 1] = static_cast<char>(key);
      if ((InputFlags & kInputFullFieldEnds) != 0) break;
      continue;
    }
    s.resize(pos - 1);
    s.push_back(static_cast<char>(key));
    ++pos;
    if (pos > cells && (InputFlags & kInputFullFieldEnds) != 0) break;
  }

  s.resize(pos - 1);
  for (std::size_t i = 1; i < std::min(pos, cells); ++i) WriteChar(kBackspace);
}

}  // namespace torvik
