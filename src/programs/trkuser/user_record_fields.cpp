// user_record_fields.cpp - the record's fields shown and set as text.
#include "programs/trkuser/user_record_fields.h"

#include <array>
#include <cctype>
#include <cstdio>

#include "platform/console/cp437.h"
#include "support/escaped_text.h"
#include "support/pstring.h"
#include "support/whole_number.h"

namespace torvik {
namespace {

using Kind = RecordField::Kind;

// One table drives the rest: RecordFields hands it out in display order, and FieldText and
// SetFieldText choose by kind how the bytes at a row's offset are read or stored. A width is given
// for texts alone; the other rows hold 0 because their kind fixes their size.
constexpr std::array<RecordField, 10> kFields = {{
    {"name", UserRecord::kUserNameOffset, Kind::kText, UserRecord::kUserNameWidth},
    {"phone", UserRecord::kPhoneOffset, Kind::kText, UserRecord::kPhoneWidth},
    {"minutes", UserRecord::kMinutesLeftOffset, Kind::kWord, 0},
    {"emulation", UserRecord::kEmulationOffset, Kind::kEmulation, 0},
    {"verified-phone", UserRecord::kVerifiedPhoneOffset, Kind::kText, UserRecord::kVerifiedPhoneWidth},
    {"priv", UserRecord::kPrivOffset, Kind::kWord, 0},
    {"xp-priv", UserRecord::kXpPrivOffset, Kind::kWord, 0},
    {"xp-date", UserRecord::kXpDateOffset, Kind::kDosDate, 0},
    {"xp-mins", UserRecord::kXpMinsOffset, Kind::kLong, 0},
    {"xp-flag", UserRecord::kXpFlagOffset, Kind::kByte, 0},
}};

// The code page's own half; its last byte is a no-break space.
constexpr std::uint8_t kFirstGlyphByte = 0x80;
constexpr std::uint8_t kNoBreakSpaceByte = 0xFF;

// The terminal emulations of the record, by their numbers.
constexpr std::array<std::string_view, 3> kEmulations = {"plain", "ANSI", "AVATAR"};

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // tolower is undefined for a negative value other than EOF, so a char above 0x7F must become
    // unsigned first.
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

bool DateCharacters(std::string_view text) {
  for (char c : text) {
    if ((c < '0' || c > '9') && c != '/') return false;
  }
  // At least one slash is required, since ParseDate would take a bare 15 as the 15th of today's
  // month.
  return text.find('/') != std::string_view::npos;
}

std::string DateText(std::uint32_t packed) {
  if (packed == 0) return "0";
  // Only the low sixteen bits are the date. For 8607, 8607 / 512 is 16 (1996), 8607 / 32 % 16 is
  // 12 and 8607 % 32 is 31, shown as 12/31/1996.
  const Date date = UnpackDosDate(static_cast<std::uint16_t>(packed));
  std::string shown = FormatDate(date.month, date.day, date.year, PString("MM/DD/YYYY")).str();
  // The high half is 0 in every record the verifier writes; show any other.
  if ((packed >> 16) != 0) {
    char text[16];
    // The suffix is 13 characters and a NUL, so 16 bytes hold it. It prints the whole value, so
    // that two longs with the same low half still differ when ShowChanges compares their texts.
    std::snprintf(text, sizeof text, " (0x%08X)", static_cast<unsigned>(packed));
    shown += text;
  }
  return shown;
}

std::string ShownText(std::string_view bytes, TextForm form) {
  if (form == TextForm::kEscaped) return EscapeText(bytes);
  std::string shown;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto byte = static_cast<std::uint8_t>(bytes[i]);
    if (byte >= kFirstGlyphByte && byte != kNoBreakSpaceByte) {
      shown.append(Cp437Utf8(byte));
    } else {
      // Escaping one byte at a time lets escapes and glyphs alternate within one text, in the
      // record's order.
      shown.append(EscapeText(bytes.substr(i, 1)));
    }
  }
  return shown;
}

}  // namespace

std::span<const RecordField> RecordFields() { return kFields; }

// The match is exact, case included. The pointer leads into the static table and so stays valid;
// an unknown name gives null.
const RecordField* FindRecordField(std::string_view name) {
  for (const RecordField& field : kFields) {
    if (field.name == name) return &field;
  }
  return nullptr;
}

std::string FieldText(const UserRecord& record, const RecordField& field, TextForm form) {
  const std::uint8_t* at = record.bytes().data() + field.offset;
  switch (field.kind) {
    case Kind::kText:
      return ShownText(AsciizToStr(at, field.width).view(), form);
    case Kind::kByte:
      return std::to_string(*at);
    case Kind::kWord:
      return std::to_string(record.Word(field.offset));
    case Kind::kLong:
      return std::to_string(record.Long(field.offset));
    case Kind::kEmulation:
      // A number past the table is shown bare, which also keeps the index within bounds.
      return *at < kEmulations.size() ? std::to_string(*at) + " (" + std::string(kEmulations[*at]) + ")"
                                      : std::to_string(*at);
    case Kind::kDosDate:
      return DateText(record.Long(field.offset));
  }
  return {};
}

// Each refusal returns before anything is stored, so on false the record is as it was and error
// holds the message.
bool SetFieldText(UserRecord& record, const RecordField& field, std::string_view text, const Date& today,
                  std::string& error, TextForm form) {
  std::uint8_t* at = record.bytes().data() + field.offset;
  const std::string name(field.name);
  switch (field.kind) {
    case Kind::kText: {
      std::string typed(text);
      if (form == TextForm::kGlyphs) {
        std::string missing;
        // Glyphs are converted before escapes are resolved: \x82 is still plain ASCII here, while
        // the byte it stands for would not be valid UTF-8 by itself.
        const std::optional<std::string> inCodePage = Utf8TextToCp437(text, missing);
        if (!inCodePage) {
          error = name + ": " + missing + " is no character of code page 437 (a byte is written \\xNN)";
          return false;
        }
        typed = *inCodePage;
      }
      const std::optional<std::string> bytes = UnescapeText(typed);
      if (!bytes) {
        error = name + ": a backslash starts \\\\ or \\xNN";
        return false;
      }
      // The length is counted after unescaping, so \x82 takes one place. One byte of the width is
      // kept for the NUL; a NUL inside would end the text early when it is read back.
      if (bytes->size() >= field.width || bytes->find('\0') != std::string::npos) {
        error = name + " holds at most " + std::to_string(field.width - 1) + " characters and no NUL";
        return false;
      }
      StrToAsciiz(PString(*bytes), at, field.width);
      return true;
    }
    case Kind::kByte:
    case Kind::kWord:
    case Kind::kLong: {
      // The kind's largest value bounds the number, so the narrowing casts below lose nothing.
      const std::uint32_t highest = field.kind == Kind::kByte ? 0xFF : field.kind == Kind::kWord ? 0xFFFF : 0xFFFFFFFF;
      const std::optional<std::uint32_t> value = WholeNumber(text, highest);
      if (!value) {
        error = name + " wants a number from 0 to " + std::to_string(highest);
        return false;
      }
      if (field.kind == Kind::kByte) {
        *at = static_cast<std::uint8_t>(*value);
      } else if (field.kind == Kind::kWord) {
        record.SetWord(field.offset, static_cast<std::uint16_t>(*value));
      } else {
        record.SetLong(field.offset, *value);
      }
      return true;
    }
    case Kind::kEmulation: {
      // The index of the name is the stored number: "ansi" stores 1.
      for (std::size_t i = 0; i < kEmulations.size(); ++i) {
        if (EqualsIgnoringCase(text, kEmulations[i])) {
          *at = static_cast<std::uint8_t>(i);
          return true;
        }
      }
      // Any byte value is taken, even one without a name, so 7 is stored and shown as 7.
      if (const std::optional<std::uint32_t> value = WholeNumber(text, 0xFF)) {
        *at = static_cast<std::uint8_t>(*value);
        return true;
      }
      error = "emulation wants plain, ANSI, AVATAR or a number";
      return false;
    }
    case Kind::kDosDate:
      // Tested first, because a lone 0 has no slash and would be refused below.
      if (text == "0") {
        record.SetLong(field.offset, 0);
        return true;
      }
      // A day the packed field cannot hold would be stored as another day.
      if (!DateCharacters(text) || text.size() > 10 || !IsDosCalendarDate(DosDateOfText(PString(text), today))) {
        error = "xp-date wants a date from 1/1/1980 to 12/31/2107 (12/31/96) or 0";
        return false;
      }
      // The same text and today give the date just checked. 12/31/96 packs as 16 * 512 + 12 * 32 +
      // 31 = 8607, and storing it as a long clears the high half.
      record.SetLong(field.offset, DosDateFromText(PString(text), today));
      return true;
  }
  return false;
}

}  // namespace torvik
