// number_lists.h - the sysop's three number lists in TRK_DIR: translations
// (TRNSLATE.CFG), unwanted numbers (UNWANTED.CFG) and toll prefixes (TOLL.CFG).
//
// Every list is a text file of lines; ";" starts a comment and a line with no
// content before it is skipped. A translation line holds a pattern and a
// replacement word (tabs count as blanks; a missing replacement deletes the
// pattern); each line replaces the first occurrence of its pattern in the
// number as the lines before it left it. An unwanted or toll entry is the
// content trimmed of blanks (tabs belong to it) and matches every number that
// begins with it, byte for byte; the first matching line decides.
//
// A last line without a line end (text_lines.h) is taken for what a write
// cut short leaves: of it only what stands before a ";" counts, which was
// written whole; a torn line without one is no entry at all, so a fragment
// such as "1-" of an unwanted line never refuses every long-distance number.
//
// These calls touch only the files and report what they found; the messages
// and log lines are the Verification's. Bytes from 0x80 up are compared as
// they are.
#pragma once

#include <cstdint>
#include <string_view>

#include "support/pstring.h"

namespace torvik {

// A line's content: the text before its first ";" (all of it without one).
// Of a torn line (no line end, the file's last), only text before a ";"; ""
// when it holds none.
PString ListLineContent(const PString& line, bool torn = false) noexcept;

// A translation line's words: tabs count as blanks; a missing replacement is
// empty; rest is what stands after the second word, which no translation uses.
struct TranslationWords {
  PString pattern;
  PString replacement;
  PString rest;
};
TranslationWords SplitTranslation(const PString& content) noexcept;
// An unwanted or toll line's entry: its content trimmed of blanks; "" for none.
PString PrefixEntry(const PString& content) noexcept;

// Applies one translation line's content (text before ";") to number.
void TranslateWithLine(const PString& content, PString& number) noexcept;
// Whether an unwanted or toll line's content makes number match.
bool EntryMatches(const PString& content, const PString& number) noexcept;

// Applies every line of the translation list; false when it cannot be opened.
bool ApplyTranslations(std::string_view dosPath, PString& number);

enum class ListScan {
  kCannotOpen,
  kNoMatch,
  kMatch,
};
ListScan ScanPrefixList(std::string_view dosPath, const PString& number);

// The line that AddToUnwanted appends, without its CR LF: the number in 17
// columns, "; ", "MM/DD ", "HH:MM:SS" and the name in 30 columns (63 in all
// when the number fits); every control byte of the number or the name is
// written as "?".
PString UnwantedLine(const PString& number, const PString& userName, std::int32_t julianDay,
                     std::int32_t secondsOfDay) noexcept;
// Appends line and CR LF in one append-mode write, creating the file when
// missing. The line goes in whole or not at all: a write the system takes
// only part of (a full disk, a file-size limit) is cut back off the file
// (platform/regular_file.h). After a last line that has no line end but
// holds a ";" (a sysop's editor that ends no line), a CR LF goes first, so
// that line and the new one both stay whole; after a torn line without one,
// nothing goes first, so the fragment is never made into a line of its own.
enum class ListAppend {
  kAppended,
  kCannotOpen,   // neither opened nor created, or no regular file (errno says why)
  kWriteFailed,  // opened, and the line could not be written whole
};
ListAppend AppendListLine(std::string_view dosPath, const PString& line);

}  // namespace torvik
