// The call-back count file's lines: whatever the file holds, the counts read
// from it are sound (a toll count never above its call-backs, each number
// once and never empty), what is written of them reads back the same, and
// one more call-back counted is one more in what is written.
//
// Input: the count file's bytes.
#include <cstdint>

#include "board/callback_counts.h"
#include "fuzz_support.h"
#include "support/dates.h"

namespace {

const std::int32_t kDay = torvik::JulianDay(3, 5, 2026);

bool SameCounts(const torvik::CallBackCounts& a, const torvik::CallBackCounts& b) {
  if (a.numbers.size() != b.numbers.size()) return false;
  for (std::size_t i = 0; i < a.numbers.size(); ++i) {
    if (a.numbers[i].number != b.numbers[i].number || a.numbers[i].callBacks != b.numbers[i].callBacks ||
        a.numbers[i].tollCallBacks != b.numbers[i].tollCallBacks) {
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace torvik;
  CallBackCounts counts = ParseCallBackCounts(fuzz::AsText(data, size), kDay);
  for (std::size_t i = 0; i < counts.numbers.size(); ++i) {
    const NumberCallBacks& entry = counts.numbers[i];
    FUZZ_CHECK(!entry.number.empty());
    FUZZ_CHECK(entry.tollCallBacks <= entry.callBacks);
    for (std::size_t j = 0; j < i; ++j) FUZZ_CHECK(counts.numbers[j].number != entry.number);
  }
  const CallBackCounts again = ParseCallBackCounts(FormatCallBackCounts(counts), kDay);
  FUZZ_CHECK(SameCounts(again, counts));
  FUZZ_CHECK(again.unreadLines == 0 && again.otherDays == 0);

  if (counts.numbers.empty()) return 0;
  const PString number = counts.numbers.front().number;
  const std::uint32_t before = counts.CallBacksTo(number);
  const bool spent = JudgeCallBack(counts, number, false, {1, 0}) == BudgetVerdict::kNumberSpent;
  FUZZ_CHECK(spent == (before >= 1));
  CountCallBack(counts, number, true);
  const CallBackCounts counted = ParseCallBackCounts(FormatCallBackCounts(counts), kDay);
  const std::uint32_t most = 0xFFFFFFFFu;
  FUZZ_CHECK(counted.CallBacksTo(number) == (before == most ? most : before + 1));
  return 0;
}
