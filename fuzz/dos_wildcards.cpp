// The DOS wildcard match of the file search against a plain model of its
// rule: name and extension apart, each split at its first "."; "*" the rest
// of the part, whatever follows it; "?" one character or nothing past the
// part's end; letters of either case.
//
// Input: the pattern, a NUL, the file name.
#include <cstdint>
#include <string_view>

#include "fuzz_support.h"
#include "platform/dos_files.h"

namespace {

char Fold(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// DOS's search: a "*" makes the rest of the part anything, and what follows
// it in the pattern is ignored; past the text's end only "?" matches.
bool ModelPart(std::string_view pattern, std::string_view text) {
  std::size_t i = 0;
  for (; i < pattern.size(); ++i) {
    const char want = pattern[i];
    if (want == '*') return true;
    if (i >= text.size()) {
      if (want != '?') return false;
    } else if (want != '?' && Fold(want) != Fold(text[i])) {
      return false;
    }
  }
  return i >= text.size();
}

bool Model(std::string_view pattern, std::string_view name) {
  auto split = [](std::string_view s) {
    std::size_t dot = s.find('.');
    return dot == std::string_view::npos ? std::pair{s, std::string_view()}
                                         : std::pair{s.substr(0, dot), s.substr(dot + 1)};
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
