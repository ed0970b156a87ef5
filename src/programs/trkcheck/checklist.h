// checklist.h - the findings of a set-up check, one line each, with a mark
// that says whether a run can go on with it.
//
//   ok    what a run needs is there
//   info  how the verifier will read or use something; nothing to fix
//   WARN  a run goes on, but probably not as the sysop meant
//   FAIL  a run needs this and it is not in place
//
// Every text is made printable as it is added (control bytes and broken
// UTF-8 shown as "?"): findings quote names and values from files, the
// command line and the environment, and none of those may act on the
// terminal that shows them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace torvik {

enum class Mark { kOk, kInfo, kWarn, kFail };

struct Finding {
  Mark mark;
  std::string text;
};

class Checklist {
 public:
  void Add(Mark mark, std::string_view text);
  void Ok(std::string_view text) { Add(Mark::kOk, text); }
  void Info(std::string_view text) { Add(Mark::kInfo, text); }
  void Warn(std::string_view text) { Add(Mark::kWarn, text); }
  void Fail(std::string_view text) { Add(Mark::kFail, text); }

  const std::vector<Finding>& findings() const noexcept { return findings_; }
  std::size_t Count(Mark mark) const noexcept;
  // No finding fails.
  bool Ready() const noexcept { return Count(Mark::kFail) == 0; }

 private:
  std::vector<Finding> findings_;
};

// "1 record", "2 records": the count and the word that fits it.
std::string Counted(std::size_t count, std::string_view one, std::string_view many);

// "ok    ", "info  ", "WARN  " or "FAIL  ", then the text.
std::string FormatFinding(const Finding& finding);
// The closing line: ready or not, with the number of failures and warnings.
std::string SummaryLine(const Checklist& checklist);

}  // namespace torvik
