// callback_counts.cpp - the count file's lines and the budget's judgement.
#include "board/callback_counts.h"

#include <limits>

#include "support/dates.h"

namespace torvik {
namespace {

// Converts between the count file's text and CallBackCounts, and judges and updates those counts
// in memory. ParseCallBackCounts hands each line to ReadLine, which keeps the entries of the
// wanted day; FormatCallBackCounts writes only what was kept, so reading and then writing drops
// the rest. JudgeCallBack changes nothing and CountCallBack checks no limit, so a caller has to
// judge before it counts.
constexpr char kComment = ';';
constexpr char kField = ' ';
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kHeading =
    "; call-backs of one day, kept by torvik: date, call-backs, toll call-backs, number";
constexpr std::uint32_t kMostCounted = std::numeric_limits<std::uint32_t>::max();

// A count of the file: one to ten digits, within 32 bits.
bool ReadCount(std::string_view text, std::uint32_t& count) {
  // Ten digits are enough for 4294967295, the largest count, and even 9999999999 fits the 64-bit
  // value, so the range can be tested once after the loop.
  constexpr std::size_t kMostDigits = 10;
  if (text.empty() || text.size() > kMostDigits) return false;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (value > kMostCounted) return false;
  count = static_cast<std::uint32_t>(value);
  return true;
}

// The next blank-ended field of line from `at`; at moves past its blank.
std::string_view NextField(std::string_view line, std::size_t& at) {
  const std::size_t end = line.find(kField, at);
  if (end == std::string_view::npos) {
    std::string_view field = line.substr(at);
    // With no blank left, a further call starts at the line's end and gives an empty field, which
    // ReadCount refuses.
    at = line.size();
    return field;
  }
  std::string_view field = line.substr(at, end - at);
  at = end + 1;
  return field;
}

NumberCallBacks* Find(CallBackCounts& counts, const PString& number) {
  for (NumberCallBacks& entry : counts.numbers) {
    if (entry.number == number) return &entry;
  }
  return nullptr;
}

void AddTo(std::uint32_t& count, std::uint32_t more) {
  // Compares with the room left, since the sum itself could wrap: at 4294967290, adding 5 gives
  // 4294967295, and adding 6 stops there too.
  count = more > kMostCounted - count ? kMostCounted : count + more;
}

void ReadLine(std::string_view line, CallBackCounts& counts) {
  // Lines are split at LF alone, so the CR of a CR LF end is still here and would become part of
  // the number.
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (line.empty() || line.front() == kComment) return;
  std::size_t at = 0;
  const std::int32_t day = JulianDayOfIsoDate(NextField(line, at));
  std::uint32_t callBacks = 0;
  std::uint32_t tollCallBacks = 0;
  // The order matters, as each NextField moves at. After "2026-03-05 2 0 " it stands at the
  // number, which takes the rest of the line, blanks included.
  const bool counted = ReadCount(NextField(line, at), callBacks) && ReadCount(NextField(line, at), tollCallBacks);
  const std::string_view number = line.substr(at);
  // Toll call-backs are part of the call-backs, so a line with 1 and 2 contradicts itself and is
  // dropped. The length is tested before a PString is made of the number.
  if (day == 0 || !counted || tollCallBacks > callBacks || number.empty() || number.size() > PString::kMaxLength) {
    ++counts.unreadLines;
    return;
  }
  if (day != counts.day) {
    ++counts.otherDays;
    return;
  }
  const PString name(number);
  NumberCallBacks* entry = Find(counts, name);
  if (entry == nullptr) {
    counts.numbers.push_back({name, 0, 0});
    // Taken after push_back, which may move the vector's storage.
    entry = &counts.numbers.back();
  }
  // A number written twice (by hand) counts with both lines.
  AddTo(entry->callBacks, callBacks);
  AddTo(entry->tollCallBacks, tollCallBacks);
}

}  // namespace

std::uint32_t CallBackCounts::CallBacksTo(const PString& number) const noexcept {
  for (const NumberCallBacks& entry : numbers) {
    if (entry.number == number) return entry.callBacks;
  }
  return 0;
}

std::uint32_t CallBackCounts::TollCallBacks() const noexcept {
  std::uint32_t total = 0;
  for (const NumberCallBacks& entry : numbers) AddTo(total, entry.tollCallBacks);
  return total;
}

BudgetVerdict JudgeCallBack(const CallBackCounts& counts, const PString& number, bool toll,
                            const CallBackLimits& limits) noexcept {
  // With a limit of 3, a number at 2 may be called once more and at 3 is refused. This limit is
  // tested first, so it is the one reported when both are spent.
  if (limits.perNumber != 0 && counts.CallBacksTo(number) >= limits.perNumber) return BudgetVerdict::kNumberSpent;
  // A spent toll limit still lets calls through that are not toll calls.
  if (toll && limits.toll != 0 && counts.TollCallBacks() >= limits.toll) return BudgetVerdict::kTollSpent;
  return BudgetVerdict::kWithin;
}

void CountCallBack(CallBackCounts& counts, const PString& number, bool toll) {
  NumberCallBacks* entry = Find(counts, number);
  if (entry == nullptr) {
    counts.numbers.push_back({number, 0, 0});
    entry = &counts.numbers.back();
  }
  AddTo(entry->callBacks, 1);
  if (toll) AddTo(entry->tollCallBacks, 1);
}

CallBackCounts ParseCallBackCounts(std::string_view text, std::int32_t day) {
  CallBackCounts counts;
  counts.day = day;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    ReadLine(text.substr(0, end), counts);
    // A last line without LF ends the loop here; npos + 1 would wrap to 0, remove nothing and loop
    // for ever.
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return counts;
}

std::string FormatCallBackCounts(const CallBackCounts& counts) {
  std::string text(kHeading);
  text += kLineEnd;
  const std::string date = IsoDate(counts.day).str();
  // Empty counts give the heading alone, which parses back to empty counts.
  for (const NumberCallBacks& entry : counts.numbers) {
    text += date + kField + std::to_string(entry.callBacks) + kField + std::to_string(entry.tollCallBacks) + kField +
            entry.number.str();
    text += kLineEnd;
  }
  return text;
}

}  // namespace torvik
