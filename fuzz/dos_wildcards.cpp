// The DOS wildcard match of the file search against a table-driven model of
// its rule: name and extension apart, each split at its first "."; "*" any
// run, "?" one character or nothing past the part's end; letters of either case.
//
// Input: the pattern, a NUL, the file name.
#include <cstdint>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "platform/dos_files.h"

namespace {

char Fold(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// matches[i][j]: the pattern from i on matches the text from j on.
bool ModelPart(std::string_view pattern, std::string_view text) {
  const std::size_t p = pattern.size();
  const std::size_t t = text.size();
  std::vector<std::vector<char>> matches(p + 1, std::vector<char>(t + 1, 0));
  matches[p][t] = 1;
  for (std::size_t i = p; i-- > 0;) {
    for (std::size_t j = t + 1; j-- > 0;) {
      const char want = pattern[i];
      bool match;
      if (want == '*') {
        match = matches[i + 1][j] || (j < t && matches[i][j + 1]);
      } else if (j == t) {
        match = want == '?' && matches[i + 1][j];
      } else {
        match = (want == '?' || Fold(want) == Fold(text[j])) && matches[i + 1][j + 1];
      }
      matches[i][j] = match;
    }
  }
  return matches[0][0];
}

bool Model(std::string_view pattern, std::string_view name) {
  auto split = [](std::string_view s) {
    std::size_t dot = s.find('.');
    return dot == std::string_view::npos ? std::pair{s, std::string_view()} : std::pair{s.substr(0, dot), s.substr(dot + 1)};
  };
  auto [wantName, wantExtension] = split(pattern);
  auto [haveName, haveExtension] = split(name);
  return ModelPart(wantName, haveName) && ModelPart(wantExtension, haveExtension);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  constexpr std::size_t kLongest = 300;  // longer than any name a file system holds
  const std::string_view input = torvik::fuzz::AsText(data, size);
  const std::size_t nul = input.find('\0');
  if (nul == std::string_view::npos) return 0;
  const std::string_view pattern = input.substr(0, nul).substr(0, kLongest);
  const std::string_view name = input.substr(nul + 1).substr(0, kLongest);
  FUZZ_CHECK(torvik::MatchesDosPattern(pattern, name) == Model(pattern, name));
  return 0;
}
