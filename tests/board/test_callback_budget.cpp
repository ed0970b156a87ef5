// The count file shared by the nodes: real processes taking call-backs at
// once under the real lock, a node killed in the middle of its update, the
// day rolling over, and the files that keep a budget from being counted.
#include "board/callback_budget.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "board/temp_tree.h"
#include "platform/file_lock.h"
#include "support/dates.h"
#include "support/forked_child.h"

namespace torvik {
namespace {

using testing::TempTree;

constexpr char kHeading[] = "; call-backs of one day, kept by torvik: date, call-backs, toll call-backs, number\r\n";
const std::int32_t kFifth = JulianDay(3, 5, 2026);
const PString kLocal("1-613-555-1234");
const PString kToll("1-416-555-0199");
const auto kNoStop = [] { return false; };

class CallBackBudget : public ::testing::Test {
 protected:
  CallBackBudget() { tree.MakeDirectory("trk"); }
  BudgetFiles Files() const { return BudgetFilesIn(PString(tree.Path("trk/"))); }
  BudgetResult Take(const PString& number, bool toll, CallBackLimits limits, std::int32_t day = kFifth) {
    return TakeCallBack(Files(), number, toll, limits, day, kNoStop);
  }
  TempTree tree;
};

using Node = testing::ForkedChild;

TEST_F(CallBackBudget, TwoNodesAtOnceNeverGoPastTheBudget) {
  // Each node tries 40 call-backs, to one number and to toll numbers of its
  // own in turn, all started at one moment: 12 to the number and 7 toll
  // call-backs in all may be made, whichever node makes them.
  constexpr int kTries = 40;
  const CallBackLimits limits{12, 7};
  int start[2];
  ASSERT_EQ(::pipe(start), 0);
  std::vector<std::unique_ptr<Node>> nodes;
  for (int node = 0; node < 2; ++node) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      char go = 0;
      if (::read(start[0], &go, 1) != 1) ::_exit(255);
      int made = 0;
      for (int i = 0; i < kTries; ++i) {
        const bool toll = i % 2 == 1;
        const PString number = toll ? PString("1-416-555-" + std::to_string(node) + std::to_string(110 + i)) : kLocal;
        const BudgetResult result = TakeCallBack(Files(), number, toll, limits, kFifth, kNoStop);
        if (result.status != BudgetStatus::kDone) ::_exit(254);
        if (result.verdict == BudgetVerdict::kWithin) ++made;
      }
      ::_exit(made);
    }
    nodes.push_back(std::make_unique<Node>(child));
  }
  ASSERT_EQ(::write(start[1], "gg", 2), 2);
  int made = 0;
  for (auto& node : nodes) {
    const int code = node->Exit();
    ASSERT_GE(code, 0);
    ASSERT_LT(code, 254) << "a node could not count";
    made += code;
  }
  ::close(start[0]);
  ::close(start[1]);
  EXPECT_EQ(made, 12 + 7);
  const CountsRead read = ReadCallBackCounts(Files(), kFifth);
  ASSERT_EQ(read.status, BudgetStatus::kDone);
  EXPECT_EQ(read.counts.CallBacksTo(kLocal), 12u);
  EXPECT_EQ(read.counts.TollCallBacks(), 7u);
  EXPECT_EQ(read.counts.numbers.size(), 1u + 7u);
  EXPECT_EQ(read.counts.unreadLines, 0u);
}

// A node killed with the new counts written and not yet renamed: the old
// counts stay whole, the lock goes with the node, and the next node counts
// on from the old counts.
TEST_F(CallBackBudget, ANodeKilledInItsUpdateLeavesTheOldCountsAndNoLock) {
  const std::string before = std::string(kHeading) + "2026-03-05 1 0 1-613-555-1234\r\n";
  tree.Write("trk/CALLBACK.DAT", before);
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    TakeCallBack(Files(), kLocal, false, {5, 0}, kFifth, kNoStop, [&] {
      (void)!::write(ready[1], "r", 1);
      for (;;) ::pause();
    });
    ::_exit(0);
  }
  Node child(pid);
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  // Held now: another node would wait.
  FileLock waiting;
  EXPECT_EQ(waiting.Acquire(Files().lock, 0.05, {}), LockStatus::kTimedOut);
  EXPECT_EQ(tree.Read("trk/CALLBACK.NEW"), std::string(kHeading) + "2026-03-05 2 0 1-613-555-1234\r\n");
  ASSERT_TRUE(child.Kill());
  ::close(ready[0]);
  ::close(ready[1]);

  EXPECT_EQ(tree.Read("trk/CALLBACK.DAT"), before);
  EXPECT_EQ(waiting.Acquire(Files().lock, 0, {}), LockStatus::kLocked) << "the lock went with the node";
  waiting.Release();
  EXPECT_EQ(Take(kLocal, false, {5, 0}).verdict, BudgetVerdict::kWithin);
  EXPECT_EQ(tree.Read("trk/CALLBACK.DAT"), std::string(kHeading) + "2026-03-05 2 0 1-613-555-1234\r\n");
  EXPECT_FALSE(tree.Exists("trk/CALLBACK.NEW"));
}

// Killed while it holds the lock, before it has written anything.
TEST_F(CallBackBudget, ANodeKilledHoldingTheLockLeavesItFree) {
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    FileLock lock;
    if (lock.Acquire(Files().lock, 1, {}) != LockStatus::kLocked) ::_exit(1);
    (void)!::write(ready[1], "r", 1);
    for (;;) ::pause();
  }
  Node child(pid);
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  ::close(ready[0]);
  ::close(ready[1]);
  // A node that asks while it is held and gives up at a signal.
  int asked = 0;
  EXPECT_EQ(TakeCallBack(Files(), kLocal, false, {1, 0}, kFifth, [&] { return ++asked == 3; }).status,
            BudgetStatus::kStopped);
  ASSERT_TRUE(child.Kill());
  EXPECT_EQ(Take(kLocal, false, {1, 0}).verdict, BudgetVerdict::kWithin);
  EXPECT_EQ(tree.Read("trk/CALLBACK.DAT"), std::string(kHeading) + "2026-03-05 1 0 1-613-555-1234\r\n");
}

TEST_F(CallBackBudget, TheDayRollsOver) {
  const CallBackLimits limits{2, 1};
  EXPECT_EQ(Take(kLocal, false, limits).verdict, BudgetVerdict::kWithin);
  EXPECT_EQ(Take(kLocal, false, limits).verdict, BudgetVerdict::kWithin);
  EXPECT_EQ(Take(kToll, true, limits).verdict, BudgetVerdict::kWithin);
  EXPECT_EQ(Take(kLocal, false, limits).verdict, BudgetVerdict::kNumberSpent);
  EXPECT_EQ(Take(PString("1-905-555-0100"), true, limits).verdict, BudgetVerdict::kTollSpent);
  EXPECT_EQ(tree.Read("trk/CALLBACK.DAT"),
            std::string(kHeading) + "2026-03-05 2 0 1-613-555-1234\r\n2026-03-05 1 1 1-416-555-0199\r\n");
  // Read on the next day, the 5th's call-backs count for nothing; the next
  // write keeps only the 6th.
  const std::int32_t sixth = kFifth + 1;
  EXPECT_EQ(CheckCallBack(Files(), kLocal, false, limits, sixth).verdict, BudgetVerdict::kWithin);
  EXPECT_EQ(Take(kToll, true, limits, sixth).verdict, BudgetVerdict::kWithin);
  EXPECT_EQ(tree.Read("trk/CALLBACK.DAT"), std::string(kHeading) + "2026-03-06 1 1 1-416-555-0199\r\n");
  EXPECT_EQ(CheckCallBack(Files(), PString("1-905-555-0100"), true, limits, sixth).verdict, BudgetVerdict::kTollSpent);
}

TEST_F(CallBackBudget, FilesThatKeepABudgetFromBeingCounted) {
  struct Case {
    const char* what;
    const char* directory;  // made under the name
    BudgetStatus check;
    BudgetStatus take;
  };
  const Case cases[] = {
      {"the count file a directory", "trk/CALLBACK.DAT", BudgetStatus::kCannotRead, BudgetStatus::kCannotRead},
      {"the lock file a directory", "trk/CALLBACK.LCK", BudgetStatus::kDone, BudgetStatus::kCannotLock},
      // A directory under the temporary name is not removed, and never written.
      {"the temporary name a directory", "trk/CALLBACK.NEW/x", BudgetStatus::kDone, BudgetStatus::kCannotWrite},
  };
  for (const Case& c : cases) {
    TempTree fresh;
    fresh.MakeDirectory(c.directory);
    const BudgetFiles files = BudgetFilesIn(PString(fresh.Path("trk/")));
    EXPECT_EQ(CheckCallBack(files, kLocal, false, {1, 0}, kFifth).status, c.check) << c.what;
    EXPECT_EQ(TakeCallBack(files, kLocal, false, {1, 0}, kFifth, kNoStop).status, c.take) << c.what;
  }
  // No TRK_DIR at all: nothing to read, nowhere to lock.
  const BudgetFiles nowhere = BudgetFilesIn(PString(tree.Path("none/")));
  EXPECT_EQ(CheckCallBack(nowhere, kLocal, false, {1, 0}, kFifth).status, BudgetStatus::kDone);
  EXPECT_EQ(TakeCallBack(nowhere, kLocal, false, {1, 0}, kFifth, kNoStop).status, BudgetStatus::kCannotLock);
  // Larger than any count file of ours.
  tree.Write("trk/CALLBACK.DAT", std::string(kMostCountBytes + 1, ';'));
  EXPECT_EQ(CheckCallBack(Files(), kLocal, false, {1, 0}, kFifth).status, BudgetStatus::kCannotRead);
  tree.Write("trk/CALLBACK.DAT", std::string(kMostCountBytes, ';'));
  EXPECT_EQ(CheckCallBack(Files(), kLocal, false, {1, 0}, kFifth).status, BudgetStatus::kDone);
}

}  // namespace
}  // namespace torvik
