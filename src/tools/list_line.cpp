// list_line.cpp - the lister's line transform into the tilde notation.
#include "tools/list_line.h"

#include "tools/colour_notation.h"

namespace torvik {

PString ListLine(const PString& line) noexcept {
  static const PString kTilde(std::string_view(&kNotationTilde, 1));
  static const PString kCode(std::string_view(&kColourCode, 1));

  PString result;
  Cursor pos = 1;
  while (pos <= line.size()) {
    AppendStr(result, NextField(line, kColourCode, pos));
    // The cursor now stands just past the field's last byte or its 0x01; a
    // field that ran to the end of the line cannot end with a 0x01.
    bool endedAtCode = line[pos - 2] == kColourCode;
    if (!endedAtCode) continue;
    if (pos > line.size()) {
      AppendStr(result, kCode);
      break;
    }
    AppendStr(result, kTilde);
    AppendStr(result, LongToStr(line.byte(pos - 1)));
    AppendStr(result, kTilde);
    ++pos;
  }
  return result;
}

}  // namespace torvik
