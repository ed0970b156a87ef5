// summary_report.cpp - the summary's tables, its CSV, its screen file.
#include "programs/trklog/summary_report.h"

#include <algorithm>

#include "notation/colour_notation.h"
#include "notation/compile_line.h"
#include "platform/console/cp437.h"
#include "support/ascii.h"
#include "support/dates.h"
#include "support/outside_text.h"

namespace torvik {
namespace {

constexpr char kMask = '#';
// Counted in digits, not characters; see Masked.
constexpr std::size_t kMaskedDigits = 4;

// The screen's colours: yellow titles, light cyan headings, light grey rows,
// white totals.
constexpr int kTitleColour = 14;
constexpr int kHeadingColour = 11;
constexpr int kRowColour = 7;
constexpr int kTotalColour = 15;

// For the screen file only; the CSV ends its lines with a bare LF.
constexpr std::string_view kLineEnd = "\r\n";

// A table: text columns left-aligned (the first, and those named), counts
// right-aligned, each as wide as its widest cell, one blank between.
class Table {
 public:
  // A textColumn of 0 can stand for none because the first column is left-aligned in any case.
  explicit Table(std::vector<std::string> headings, std::size_t textColumn = 0)
      : headings_(std::move(headings)), textColumn_(textColumn) {}
  // A row may not have more cells than there are headings: Write keeps one width for each heading
  // and indexes it by cell.
  void Add(std::vector<std::string> cells, RowKind kind = RowKind::kRow) { rows_.push_back({kind, std::move(cells)}); }
  // Widths are settled over the headings and all rows before the first line is built, so rows can
  // be added in any number first. The lines are appended to out, after the tables already there.
  void Write(std::vector<ReportRow>& out) const {
    std::vector<std::size_t> widths(headings_.size());
    for (std::size_t i = 0; i < headings_.size(); ++i) widths[i] = headings_[i].size();
    for (const auto& row : rows_) {
      for (std::size_t i = 0; i < row.cells.size(); ++i) widths[i] = std::max(widths[i], row.cells[i].size());
    }
    out.push_back({RowKind::kHeading, Line(headings_, widths)});
    for (const auto& row : rows_) out.push_back({row.kind, Line(row.cells, widths)});
  }

 private:
  struct Row {
    RowKind kind;
    std::vector<std::string> cells;
  };
  // Each width must be at least the size of its cell, or the unsigned subtraction for fill would
  // wrap round. In a column five wide the cell "12" becomes "12   " as text and "   12" as a
  // count.
  std::string Line(const std::vector<std::string>& cells, const std::vector<std::size_t>& widths) const {
    std::string line;
    for (std::size_t i = 0; i < cells.size(); ++i) {
      const std::string fill(widths[i] - cells[i].size(), ' ');
      if (i != 0) line += ' ';
      line += i == 0 || i == textColumn_ ? cells[i] + fill : fill + cells[i];
    }
    // Drops the padding of a left-aligned last column. For a line of blanks only, find_last_not_of
    // gives npos, npos + 1 is 0, and the whole line is erased.
    line.erase(line.find_last_not_of(' ') + 1);
    return line;
  }

  std::vector<std::string> headings_;
  std::size_t textColumn_;  // a text column besides the first; 0 for none
  std::vector<Row> rows_;
};

std::string N(int value) { return std::to_string(value); }

// Day 0 marks the tally of all days, so summary.total must keep julianDay 0 for its row to read
// "Total".
std::string DayText(std::int32_t julianDay) { return julianDay == 0 ? "Total" : IsoDate(julianDay).str(); }

// Works on its own copy, so the summary keeps the full number. It goes backwards and passes over
// anything that is no digit: "555-1234" becomes "555-####" and "555-12-34" becomes "555-##-##". A
// number of four digits or fewer is masked whole. The length stays the same.
std::string Masked(std::string number) {
  std::size_t left = kMaskedDigits;
  for (auto at = number.rbegin(); at != number.rend() && left > 0; ++at) {
    if (*at >= '0' && *at <= '9') {
      *at = kMask;
      --left;
    }
  }
  return number;
}

// The blank row parts a table from the one before it, so the first title gets none.
void Title(std::vector<ReportRow>& out, const char* title) {
  if (!out.empty()) out.push_back({RowKind::kBlank, ""});
  out.push_back({RowKind::kTitle, title});
}

// The cells stand in the order of the "Calls by day" headings in SummaryRows; change both
// together. Toll is a count of its own in the tally, not one of the outcomes.
std::vector<std::string> ByDay(const DayTally& d) {
  return {DayText(d.julianDay),
          N(d.calls),
          N(d.Of(Outcome::kPassed)),
          N(d.Of(Outcome::kFailed)),
          N(d.Of(Outcome::kNoConnection)),
          N(d.Of(Outcome::kRefused)),
          N(d.Of(Outcome::kOverLimit)),
          N(d.toll)};
}

// Pairs with the headings of the second table in SummaryRows. An outcome added to the enum shows
// up in the tables only when it is given a cell here or in ByDay, and in the CSV only when
// SummaryCsv lists it too.
std::vector<std::string> EndedOtherwise(const DayTally& d) {
  return {DayText(d.julianDay),
          N(d.Of(Outcome::kAborted)),
          N(d.Of(Outcome::kUnconfirmed)),
          N(d.Of(Outcome::kTimeLimit)),
          N(d.Of(Outcome::kCarrierLost)),
          N(d.Of(Outcome::kLineLost)),
          N(d.Of(Outcome::kHangUpFailed)),
          N(d.Of(Outcome::kSignal)),
          N(d.Of(Outcome::kOther))};
}

// A CSV field: quoted when it holds a comma, a quote or a line end, a quote
// inside doubled.
std::string Field(std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string quoted = "\"";
  for (char c : text) {
    // The extra quote goes in front of the one in the text: say "hi" comes out as "say ""hi""".
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

std::string CsvLine(const std::vector<std::string>& fields) {
  std::string line;
  for (std::size_t i = 0; i < fields.size(); ++i) line += (i == 0 ? "" : ",") + Field(fields[i]);
  return line + "\n";
}

// A row's bytes in the notation: a tilde written twice, a control byte
// (0x01, the colour code, among them) as "?".
std::string InNotation(std::string_view text) {
  std::string notation;
  for (char c : text) {
    // A single tilde from a caller's name would otherwise be read as the start of a colour code
    // like the one ScreenFile writes. Doubling happens only here, after the table has measured its
    // columns, so the extra byte does not widen them.
    if (c == kNotationTilde) notation += kNotationTilde;
    notation += IsControlByte(static_cast<unsigned char>(c)) ? kMaskedControl : c;
  }
  return notation;
}

int ColourOf(RowKind kind) {
  // There is no default label, so a compiler that checks enum switches can point out a new RowKind
  // that has no colour chosen.
  switch (kind) {
    case RowKind::kTitle:
      return kTitleColour;
    case RowKind::kHeading:
      return kHeadingColour;
    case RowKind::kTotal:
      return kTotalColour;
    case RowKind::kRow:
    case RowKind::kBlank:
      break;
  }
  return kRowColour;
}

}  // namespace

// Builds the rows for both the terminal and the screen file; only maskNumbers differs between
// them. Each table is filled completely and then written, and the order of the calls here is the
// order on the page.
std::vector<ReportRow> SummaryRows(const Summary& summary, bool maskNumbers) {
  std::vector<ReportRow> out;
  // Without days the one message stands in for all four tables, and the numbers and callers are
  // not looked at.
  if (summary.days.empty()) {
    out.push_back({RowKind::kTitle, "No calls in these logs."});
    return out;
  }
  Title(out, "Calls by day");
  Table days({"Day", "Calls", "Passed", "Failed", "NoConnect", "Refused", "Limit", "Toll"});
  for (const DayTally& day : summary.days) days.Add(ByDay(day));
  // The total goes through the same function as the days, so its cells fall under the same
  // headings, and it counts towards the column widths.
  days.Add(ByDay(summary.total), RowKind::kTotal);
  days.Write(out);

  Title(out, "Calls that ended otherwise, by day");
  Table ended({"Day", "Aborted", "Unconfirmed", "TimeLimit", "Carrier", "LineLost", "HangUp", "Signal", "Other"});
  for (const DayTally& day : summary.days) ended.Add(EndedOtherwise(day));
  ended.Add(EndedOtherwise(summary.total), RowKind::kTotal);
  ended.Write(out);

  Title(out, "Numbers called back most");
  if (summary.numbers.empty()) {
    out.push_back({RowKind::kRow, "(none)"});
  } else {
    Table numbers({"Number", "CallBacks", "Dials", "Passed", "Failed", "NoConnect", "Limit"});
    // Nothing is sorted here: the first rows of summary.numbers are taken as they come, so that
    // list must already have the most called numbers in front. With 25 numbers 10 are shown, with
    // 3 all 3.
    const std::size_t shown = std::min(summary.numbers.size(), kMostNumbersShown);
    for (std::size_t i = 0; i < shown; ++i) {
      const NumberTally& n = summary.numbers[i];
      numbers.Add({maskNumbers ? Masked(n.number) : n.number, N(n.callBacks), N(n.dials), N(n.passed), N(n.failed),
                   N(n.noConnection), N(n.overLimit)});
    }
    numbers.Write(out);
  }

  Title(out, "Callers who failed more than once");
  if (summary.callers.empty()) {
    out.push_back({RowKind::kRow, "(none)"});
  } else {
    // Column 3, LastNumber, holds text and is left-aligned like the caller's name; the two counts
    // between them stay right-aligned.
    Table callers({"Caller", "Failures", "Calls", "LastNumber"}, 3);
    for (const CallerTally& c : summary.callers) {
      callers.Add({c.caller, N(c.failures), N(c.calls), maskNumbers ? Masked(c.lastNumber) : c.lastNumber});
    }
    callers.Write(out);
  }
  return out;
}

// Unlike the tables, this has no total row, no limit on the numbers and no masking. An empty
// summary still gives the three heading rows. The bytes are those of the log, so the result has to
// pass through TerminalText before it is printed, as main does.
std::string SummaryCsv(const Summary& summary) {
  std::string csv =
      CsvLine({"date", "calls", "passed", "failed", "no_connection", "refused", "over_limit", "toll", "aborted",
               "unconfirmed", "time_limit", "carrier_lost", "line_lost", "hang_up_failed", "signal", "other"});
  // The pushes below must follow the 16 headings above one for one: date and calls, five outcomes,
  // toll, then eight outcomes.
  for (const DayTally& d : summary.days) {
    std::vector<std::string> fields = {IsoDate(d.julianDay).str(), N(d.calls)};
    for (Outcome o :
         {Outcome::kPassed, Outcome::kFailed, Outcome::kNoConnection, Outcome::kRefused, Outcome::kOverLimit}) {
      fields.push_back(N(d.Of(o)));
    }
    // Toll stands between the two loops because its column does, and it is no Outcome that a loop
    // could fetch with Of.
    fields.push_back(N(d.toll));
    for (Outcome o : {Outcome::kAborted, Outcome::kUnconfirmed, Outcome::kTimeLimit, Outcome::kCarrierLost,
                      Outcome::kLineLost, Outcome::kHangUpFailed, Outcome::kSignal, Outcome::kOther}) {
      fields.push_back(N(d.Of(o)));
    }
    csv += CsvLine(fields);
  }
  // The leading LF makes the empty line that parts this block from the days.
  csv += "\n" + CsvLine({"number", "call_backs", "dials", "passed", "failed", "no_connection", "over_limit"});
  for (const NumberTally& n : summary.numbers) {
    csv += CsvLine({n.number, N(n.callBacks), N(n.dials), N(n.passed), N(n.failed), N(n.noConnection), N(n.overLimit)});
  }
  csv += "\n" + CsvLine({"caller", "failures", "calls", "last_number"});
  for (const CallerTally& c : summary.callers) csv += CsvLine({c.caller, N(c.failures), N(c.calls), c.lastNumber});
  return csv;
}

std::string TerminalText(std::string_view bytes, bool utf8) {
  std::string shown;
  shown.reserve(bytes.size());
  for (char c : bytes) {
    // char may be signed, and a byte from 0x80 up would then be negative and pass the test for
    // below 0x80.
    const auto byte = static_cast<std::uint8_t>(c);
    // LF is a control byte itself, so it has to be let through before the test that masks them.
    // This keeps the line ends of the tables and the CSV, while a CR or an escape byte becomes
    // "?".
    if (c == kLineFeed) {
      shown += c;
    } else if (IsControlByte(byte)) {
      shown += kMaskedControl;
    } else if (byte < 0x80) {
      shown += c;
    } else if (utf8) {
      // A glyph can take several bytes in UTF-8, so the result may outgrow the space reserved
      // above. Columns still line up on the terminal, as each byte gives one character.
      shown += Cp437Utf8(byte);
    } else {
      shown += static_cast<char>(Cp437SafeByte(byte));
    }
  }
  return shown;
}

// Each row carries its own colour code, so no line depends on the colour left by the one before.
// The title "Calls by day" is written as ~14~Calls by day and then compiled.
std::string ScreenFile(const std::vector<ReportRow>& rows) {
  std::string screen;
  for (const ReportRow& row : rows) {
    // Only the row's text goes through InNotation; the tildes round the colour number must stay
    // single to work as a code.
    const std::string line =
        std::string(1, kNotationTilde) + std::to_string(ColourOf(row.kind)) + kNotationTilde + InNotation(row.text);
    screen += CompileLine(PString(line)).str();
    // Added after compiling, so CompileLine gets one line without its end.
    screen += kLineEnd;
  }
  return screen;
}

}  // namespace torvik
