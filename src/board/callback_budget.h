// callback_budget.h - the daily call-back budget that every node of a board
// shares, kept in the count file CALLBACK.DAT in TRK_DIR.
//
// A budget that is not asked for (both limits 0) opens, creates and locks
// nothing: these calls are then never made.
//
// Readers take no lock: the count file is only ever replaced whole, by a new
// file renamed over it (platform/replace_file.h), so it is always the counts
// of one write or of the next. A missing count file is a day without
// call-backs. Writers take the exclusive lock of CALLBACK.LCK beside it
// (platform/file_lock.h), read the counts, judge and count, and write the new
// counts to CALLBACK.NEW, which is flushed and renamed over CALLBACK.DAT
// before the lock is let go. A node killed at any point of that (kill -9, a
// crash, the power) leaves the old counts or the new, never a torn file, and
// its lock goes with it. A lock file on its own, not the count file, since a
// lock taken on a file that a rename then replaces guards nothing: the next
// writer would lock the new file while the first still held the old.
//
// Each write keeps only the day it is written on: older days' lines go.
// These calls report what they found; the messages and log lines are the
// verifier's.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "board/callback_counts.h"
#include "support/pstring.h"

namespace torvik {

// The three names in TRK_DIR, resolved as the lists' names are.
struct BudgetFiles {
  std::string counts;     // CALLBACK.DAT
  std::string lock;       // CALLBACK.LCK
  std::string temporary;  // CALLBACK.NEW, the next counts until renamed
};
BudgetFiles BudgetFilesIn(const PString& trkDir);

// A count file larger than this is no file of ours (a board makes a few
// hundred call-backs a day, some 40 bytes each): it is refused, not read.
inline constexpr std::size_t kMostCountBytes = 1 << 20;
// A writer holds the lock for one read and one write of a small file; one
// that holds it past this is stuck (stopped by SIGSTOP, a hung disk).
inline constexpr double kBudgetLockSeconds = 10.0;

enum class BudgetStatus {
  kDone,
  kCannotRead,    // the count file is there and does not read (not a regular file, unreadable, too large)
  kCannotLock,    // the lock file could neither be opened nor created
  kLockTimedOut,  // another node held the lock past kBudgetLockSeconds
  kCannotWrite,   // the new counts could not be written or put in place; the old stay
  kStopped,       // a signal came while the lock was awaited
};
struct BudgetResult {
  BudgetStatus status = BudgetStatus::kDone;
  BudgetVerdict verdict = BudgetVerdict::kWithin;  // with kDone
};

// The counts of `day` as the file holds them now; status kCannotRead when it
// does not read. Nothing is locked, created or written.
struct CountsRead {
  BudgetStatus status = BudgetStatus::kDone;
  CallBackCounts counts;
};
CountsRead ReadCallBackCounts(const BudgetFiles& files, std::int32_t day);

// Whether a call-back to number may be made on `day`, read without a lock.
BudgetResult CheckCallBack(const BudgetFiles& files, const PString& number, bool toll, const CallBackLimits& limits,
                           std::int32_t day);

// Under the lock: judged again on the counts of this moment (another node
// may have called back since the check), and when within the budget counted
// and written; the verdict says which. stop is asked while the lock is
// awaited; beforeRename runs with the new counts written and the old still in
// place (tests end a process there).
BudgetResult TakeCallBack(const BudgetFiles& files, const PString& number, bool toll, const CallBackLimits& limits,
                          std::int32_t day, const std::function<bool()>& stop,
                          const std::function<void()>& beforeRename = {});

}  // namespace torvik
