// list_line.cpp - the lister's line transform into the tilde notation.
//
// One pass over the bytes: the result is byte for byte that of the notation's
// defining steps (NextField up to each 0x01, its tildes doubled, then "~",
// LongToStr of the attribute and "~", all through AppendStr and so cut at
// 255), without a string copy per field.
#include "notation/list_line.h"

#include <array>
#include <cstring>

#include "notation/byte_run.h"
#include "notation/colour_notation.h"

namespace torvik {
namespace {

constexpr std::size_t kAttributeValues = 256;

// "~A~" in the first `size` bytes, in a field that is copied whole.
struct ListedCode {
  char bytes[8];
  std::size_t size;
};

// "~A~" for every attribute A, made once with LongToStr.
const std::array<ListedCode, kAttributeValues>& ListedCodes() {
  static const std::array<ListedCode, kAttributeValues> codes = [] {
    std::array<ListedCode, kAttributeValues> made{};
    for (std::size_t a = 0; a < kAttributeValues; ++a) {
      PString listed;
      listed.push_back(kNotationTilde);
      AppendStr(listed, LongToStr(static_cast<std::uint32_t>(a)));
      listed.push_back(kNotationTilde);
      std::memcpy(made[a].bytes, listed.data(), listed.size());
      made[a].size = listed.size();
    }
    return made;
  }();
  return codes;
}

}  // namespace

std::size_t ListLineInto(std::string_view line, char* out) noexcept {
  const std::array<ListedCode, kAttributeValues>& codes = ListedCodes();
  const char* at = line.data();
  const char* end = at + line.size();
  char* to = out;
  char* const full = out + PString::kMaxLength;
  while (at != end && to < full) {
    // Only as much of the run as still fits, so the copy stays inside `out`.
    std::size_t room = static_cast<std::size_t>(full - to);
    const char* runEnd = static_cast<std::size_t>(end - at) < room ? end : at + room;
    std::size_t run = CopyRunBeforeEither(at, runEnd, kColourCode, kNotationTilde, to);
    at += run;
    to += run;
    if (at == end || to == full) break;
    if (*at == kNotationTilde) {
      ++at;
      *to++ = kNotationTilde;
      if (to != full) *to++ = kNotationTilde;  // "~~", unless the cut falls between
      continue;
    }
    if (++at == end) {
      *to++ = kColourCode;  // no attribute byte left on the line
      break;
    }
    const ListedCode& listed = codes[static_cast<unsigned char>(*at++)];
    std::memcpy(to, listed.bytes, sizeof listed.bytes);  // within the slack; only `size` bytes count
    room = static_cast<std::size_t>(full - to);
    to += listed.size < room ? listed.size : room;
  }
  return static_cast<std::size_t>(to - out);
}

PString ListLine(const PString& line) noexcept {
  char listed[kTransformRoom];
  return PString(std::string_view(listed, ListLineInto(line.view(), listed)));
}

}  // namespace torvik
