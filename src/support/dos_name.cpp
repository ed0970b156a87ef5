// dos_name.cpp - splitting a DOS file name into directory, name and extension.
#include "support/dos_name.h"

#include <string_view>

namespace torvik {
namespace {

// Splitting finds where the directory ends, then the first dot after it, and cuts each slice to
// its own limit; joining appends the parts in order, with a fallback extension.
constexpr char kDosSeparator = '\\';
constexpr char kHostSeparator = '/';
constexpr char kDriveMark = ':';
constexpr char kExtensionDot = '.';

bool EndsDirectory(char c) noexcept { return c == kDosSeparator || c == kHostSeparator || c == kDriveMark; }

PString FirstCharacters(std::string_view text, std::size_t limit) noexcept { return PString(text.substr(0, limit)); }

}  // namespace

DosName SplitDosName(const PString& fileName) noexcept {
  std::string_view text = fileName.view();
  std::size_t nameStart = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // No break, so the last separator wins: "C:\A\B.TXT" leaves nameStart at 5.
    if (EndsDirectory(text[i])) nameStart = i + 1;
  }
  std::string_view rest = text.substr(nameStart);
  std::size_t dot = rest.find(kExtensionDot);
  // With the length in place of npos, the substr from dot below gives an empty extension; npos
  // there would throw inside a noexcept function.
  if (dot == std::string_view::npos) dot = rest.size();

  DosName parts;
  parts.directory = FirstCharacters(text.substr(0, nameStart), kDosDirectoryLimit);
  parts.name = FirstCharacters(rest.substr(0, dot), kDosNameLimit);
  parts.extension = FirstCharacters(rest.substr(dot), kDosExtensionLimit);
  return parts;
}

PString JoinDosName(const DosName& parts, const PString& defaultExtension) noexcept {
  PString joined = parts.directory;
  AppendStr(joined, parts.name);
  // A lone "." is not empty, so it keeps the default out.
  AppendStr(joined, parts.extension.empty() ? defaultExtension : parts.extension);
  return joined;
}

}  // namespace torvik
