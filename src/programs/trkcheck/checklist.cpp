// checklist.cpp - findings made printable, their marks and the summary.
#include "programs/trkcheck/checklist.h"

#include "support/printable_name.h"

namespace torvik {

namespace {
// Each mark is padded to six characters, so the texts behind them line up in one column.
std::string_view MarkText(Mark mark) {
  switch (mark) {
    case Mark::kOk:
      return "ok    ";
    case Mark::kInfo:
      return "info  ";
    case Mark::kWarn:
      return "WARN  ";
    case Mark::kFail:
      return "FAIL  ";
  }
  return "      ";
}
}  // namespace

// Only a count of 1 takes the singular: 0 gives "0 failures".
std::string Counted(std::size_t count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

// FormatFinding puts the text out as stored, so this is where it has to be made printable.
void Checklist::Add(Mark mark, std::string_view text) { findings_.push_back({mark, PrintableName(text)}); }

std::size_t Checklist::Count(Mark mark) const noexcept {
  std::size_t count = 0;
  for (const Finding& finding : findings_) count += finding.mark == mark ? 1 : 0;
  return count;
}

std::string FormatFinding(const Finding& finding) { return std::string(MarkText(finding.mark)) + finding.text; }

std::string SummaryLine(const Checklist& checklist) {
  std::string counts = Counted(checklist.Count(Mark::kFail), "failure", "failures") + ", " +
                       Counted(checklist.Count(Mark::kWarn), "warning", "warnings");
  // Warnings do not hold a run back: no failures and 2 warnings still give "ok    ready for
  // callers (0 failures, 2 warnings)", while a single failure turns the line to FAIL.
  if (checklist.Ready()) {
    return FormatFinding({Mark::kOk, "ready for callers (" + counts + ")"});
  }
  return FormatFinding({Mark::kFail, "not ready (" + counts + "): mend every FAIL line before going live"});
}

}  // namespace torvik
