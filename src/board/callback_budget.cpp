// callback_budget.cpp - the count file read without a lock and rewritten under one.
#include "board/callback_budget.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/dos_files.h"
#include "platform/file_lock.h"
#include "platform/regular_file.h"
#include "platform/replace_file.h"

namespace torvik {
namespace {

// Turns the pure counting and judging of callback_counts into operations on three files in one
// directory. CheckCallBack reads the counts and gives a verdict without locking, so its answer may
// be out of date by the time it is used. TakeCallBack takes the lock, reads and judges afresh, and
// rewrites the count file when the call-back is within the limits. Both go through
// ReadCallBackCounts, and a failed read ends either one before a verdict is reached.
constexpr std::string_view kCountsName = "CALLBACK.DAT";
constexpr std::string_view kLockName = "CALLBACK.LCK";
constexpr std::string_view kTemporaryName = "CALLBACK.NEW";

}  // namespace

BudgetFiles BudgetFilesIn(const PString& trkDir) {
  return {HostPathInDirectory(trkDir.view(), kCountsName), HostPathInDirectory(trkDir.view(), kLockName),
          HostPathInDirectory(trkDir.view(), kTemporaryName)};
}

CountsRead ReadCallBackCounts(const BudgetFiles& files, std::int32_t day) {
  CountsRead read;
  read.counts.day = day;
  FileDescriptor file = OpenRegularFile(files.counts, O_RDONLY);
  if (!file) {
    // ENOENT keeps the default kDone with empty counts, so a board's first call-back is not an
    // error. errno has to be looked at before another call can change it.
    if (errno != ENOENT) read.status = BudgetStatus::kCannotRead;
    return read;
  }
  struct stat info {};
  if (::fstat(file.get(), &info) != 0 || info.st_size > static_cast<off_t>(kMostCountBytes)) {
    read.status = BudgetStatus::kCannotRead;
    return read;
  }
  // The file is only ever replaced, never grown in place; one byte of room
  // past its size still tells a file that grew all the same.
  std::string text(static_cast<std::size_t>(info.st_size) + 1, '\0');
  // A file of 300 bytes is asked for 301: getting 300 is normal, getting 301 means it grew after
  // fstat. A shorter read is accepted and the unused tail cut off below.
  const ssize_t got = ReadFully(file.get(), text.data(), text.size());
  if (got < 0 || static_cast<std::size_t>(got) > static_cast<std::size_t>(info.st_size)) {
    read.status = BudgetStatus::kCannotRead;
    return read;
  }
  text.resize(static_cast<std::size_t>(got));
  read.counts = ParseCallBackCounts(text, day);
  return read;
}

BudgetResult CheckCallBack(const BudgetFiles& files, const PString& number, bool toll, const CallBackLimits& limits,
                           std::int32_t day) {
  const CountsRead read = ReadCallBackCounts(files, day);
  // The counts of a failed read are empty and would be judged as a day with nothing spent, so the
  // status must be tested first.
  if (read.status != BudgetStatus::kDone) return {read.status};
  return {BudgetStatus::kDone, JudgeCallBack(read.counts, number, toll, limits)};
}

BudgetResult TakeCallBack(const BudgetFiles& files, const PString& number, bool toll, const CallBackLimits& limits,
                          std::int32_t day, const std::function<bool()>& stop,
                          const std::function<void()>& beforeRename) {
  // Declared at function scope to outlast the read, the judgement and the replacement. Were it let
  // go earlier, two nodes could read the same counts and one call-back would be lost.
  FileLock lock;
  switch (lock.Acquire(files.lock, kBudgetLockSeconds, stop)) {
    case LockStatus::kLocked:
      break;
    case LockStatus::kCannotOpen:
      return {BudgetStatus::kCannotLock};
    case LockStatus::kTimedOut:
      return {BudgetStatus::kLockTimedOut};
    case LockStatus::kStopped:
      return {BudgetStatus::kStopped};
  }
  CountsRead read = ReadCallBackCounts(files, day);
  if (read.status != BudgetStatus::kDone) return {read.status};
  const BudgetVerdict verdict = JudgeCallBack(read.counts, number, toll, limits);
  // A refusal leaves the file untouched and still reports kDone, so callers must look at the
  // verdict as well as the status.
  if (verdict != BudgetVerdict::kWithin) return {BudgetStatus::kDone, verdict};
  CountCallBack(read.counts, number, toll);
  if (ReplaceFile(files.counts, files.temporary, FormatCallBackCounts(read.counts), beforeRename) !=
      ReplaceStatus::kReplaced) {
    return {BudgetStatus::kCannotWrite};
  }
  return {BudgetStatus::kDone, BudgetVerdict::kWithin};
}

}  // namespace torvik
