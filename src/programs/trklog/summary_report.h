// summary_report.h - the summary written out: as tables for the sysop's
// terminal, as CSV for scripts, and as a screen file for a bulletin.
//
// The tables are built once, as rows of the log's own bytes (code page 437,
// one glyph a byte, so columns line up by bytes), and then written for each
// use. Nothing from the log reaches a terminal as a control sequence: a
// control byte is shown as "?", and a byte from 0x80 up as its code-page-437
// glyph (in UTF-8 on a UTF-8 terminal, else as the byte or a look-alike that
// is no control code there). On the screen, the callers' telephone numbers
// show only their area code and exchange: a bulletin is read by every
// caller. Pure: no I/O.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "programs/trklog/call_summary.h"

namespace torvik {

enum class RowKind { kTitle, kHeading, kRow, kTotal, kBlank };
struct ReportRow {
  RowKind kind;
  std::string text;  // code-page-437 bytes
};

// The numbers table holds at most this many rows.
inline constexpr std::size_t kMostNumbersShown = 10;

// The four tables (by day; ended otherwise, by day; numbers called back
// most; callers who failed more than once). maskNumbers writes each number's
// last four digits as "#".
std::vector<ReportRow> SummaryRows(const Summary& summary, bool maskNumbers);

// The same as CSV blocks (days, every number, the callers), each with its own
// heading row, parted by an empty line; fields quoted where they need it.
std::string SummaryCsv(const Summary& summary);

// Code-page-437 bytes as a terminal shows them (see above); LF passes.
std::string TerminalText(std::string_view bytes, bool utf8);

// The rows as a screen file, each line written in the notation and compiled
// as txt2scr compiles it: a colour a kind of row, CR LF line ends.
std::string ScreenFile(const std::vector<ReportRow>& rows);

}  // namespace torvik
