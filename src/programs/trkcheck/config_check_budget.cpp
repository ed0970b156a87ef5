// config_check_budget.cpp - the daily call-back budget: its limits, the count
// file as the next call-back would read it, and whether the count file, its
// lock and its replacement can be made in TRK_DIR.
#include <fcntl.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "board/callback_budget.h"
#include "board/file_probe.h"
#include "platform/regular_file.h"
#include "programs/trkcheck/config_check.h"
#include "support/dates.h"

namespace torvik {

namespace {

std::string LimitsText(const CallBackLimits& limits) {
  std::string text = "call-back budget: ";
  if (limits.perNumber != 0) text += Counted(limits.perNumber, "call-back", "call-backs") + " a number";
  if (limits.perNumber != 0 && limits.toll != 0) text += " and ";
  if (limits.toll != 0) text += Counted(limits.toll, "toll call-back", "toll call-backs") + " for the board";
  return text + " a day, shared by every node whose TRK_DIR is this one";
}

// Why the lock file will not do; "" when it is missing (the first call-back
// makes it) or opens as the lock opens it.
std::string LockProblem(const std::string& hostPath) {
  const FileKind kind = KindOf(hostPath);
  if (kind == FileKind::kMissing) return "";
  if (kind != FileKind::kRegular) return KindText(hostPath) + ", not a regular file";
  if (OpenRegularFile(hostPath, O_RDWR)) return "";
  return std::string("does not open for reading and writing: ") + std::strerror(errno);
}

}  // namespace

void CheckBudget(const VerifierConfig& config, const Date& today, Checklist& list) {
  const CallBackLimits limits{config.DAILY_NUMBER_LIMIT, config.DAILY_TOLL_LIMIT};
  const BudgetFiles files = BudgetFilesIn(config.TRK_DIR);
  const std::string countsPath = Located(files.counts);
  const std::string label = "call-back count file " + countsPath;
  if (!limits.On()) {
    if (KindOf(files.counts) != FileKind::kMissing) {
      list.Info(label + ": not used while DAILY_NUMBER_LIMIT and DAILY_TOLL_LIMIT are 0");
    }
    return;
  }
  list.Info(LimitsText(limits));
  const std::string consequence = ": no call-back can be counted, so every run ends before it dials";

  // The lock file is made once; the counts go to a new file renamed over the old.
  const std::string directory = DirectoryOf(files.counts);
  if (KindOf(directory) != FileKind::kDirectory || !DirectoryWritable(directory)) {
    list.Fail(label + ": its directory " + directory + " may not take new files" + consequence);
    return;
  }
  if (const std::string problem = LockProblem(files.lock); !problem.empty()) {
    list.Fail("call-back lock file " + Located(files.lock) + ": " + problem + consequence);
    return;
  }

  const CountsRead read = ReadCallBackCounts(files, JulianDay(today.month, today.day, today.year));
  if (read.status != BudgetStatus::kDone) {
    const std::string problem = ReadProblem(files.counts);
    list.Fail(label + ": " + (problem.empty() ? "larger than " + std::to_string(kMostCountBytes) + " bytes" : problem) +
              ": every run ends when it screens the number");
    return;
  }
  if (KindOf(files.counts) == FileKind::kMissing) {
    list.Ok(label + ": not there yet; the first call-back counted makes it");
    return;
  }
  std::uint32_t callBacks = 0;
  for (const NumberCallBacks& entry : read.counts.numbers) callBacks += entry.callBacks;
  std::string text = label + ": today " + Counted(callBacks, "call-back", "call-backs") + " (" +
                     std::to_string(read.counts.TollCallBacks()) + " toll) to " +
                     Counted(read.counts.numbers.size(), "number", "numbers");
  if (read.counts.otherDays != 0) {
    text += "; " + Counted(read.counts.otherDays, "line", "lines") + " of another day, dropped at the next call-back";
  }
  if (read.counts.unreadLines != 0) {
    list.Warn(text + "; " + Counted(read.counts.unreadLines, "line", "lines") +
              " of no form the count file has (edited by hand?), not counted and dropped at the next call-back");
    return;
  }
  list.Ok(text);
}

}  // namespace torvik
