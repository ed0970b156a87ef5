// user_record_fields.h - the user record's known fields by name, as text:
// what the record tool prints, compares and takes on its command line.
//
// Each field has a name (name, phone, minutes, emulation, verified-phone,
// priv, xp-priv, xp-date, xp-mins, xp-flag), its offset and its kind. Texts
// are shown with every unprintable byte as \xNN and a backslash doubled, so
// no byte of a record acts on a terminal, and are taken back in the same
// form; for a UTF-8 terminal (TextForm::kGlyphs) the code page's letters and
// lines 0x80-0xFE are shown as their glyphs instead, and such glyphs typed
// are taken as those bytes. Numbers are decimal; the emulation is its number
// and its name; the expiry date is the packed DOS date as a date
// (MM/DD/YYYY), 0 for none. Pure.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "board/user_record.h"
#include "support/dates.h"

namespace torvik {

// How the bytes 0x80-0xFF of a text are written and read.
enum class TextForm {
  kEscaped,  // \xNN
  kGlyphs,   // their code-page glyphs in UTF-8; 0xFF, a blank to the eye, stays \xFF
};

struct RecordField {
  enum class Kind : std::uint8_t { kText, kByte, kWord, kLong, kEmulation, kDosDate };
  std::string_view name;
  std::size_t offset;
  Kind kind;
  std::size_t width;  // of a text field, its NUL included
};

// The fields in the order the tool shows them.
std::span<const RecordField> RecordFields();
const RecordField* FindRecordField(std::string_view name);

std::string FieldText(const UserRecord& record, const RecordField& field, TextForm form = TextForm::kEscaped);
// False with error set when the text does not fit the field, or holds a
// character the code page does not have; `today` fills a date's missing
// parts, as the configuration's dates are read.
bool SetFieldText(UserRecord& record, const RecordField& field, std::string_view text, const Date& today,
                  std::string& error, TextForm form = TextForm::kEscaped);

}  // namespace torvik
