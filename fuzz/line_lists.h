// line_lists.h - the two line rules of the text files, as plain models that
// the fuzz targets hold the readers to.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "support/ascii.h"

namespace torvik::fuzz {

inline constexpr std::size_t kLineCut = 255;
inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

inline std::string_view BeforeCtrlZ(std::string_view text) { return text.substr(0, text.find(kCtrlZ)); }

// The converters' rule: a line ends at CR, a LF right after that CR belongs
// to the line end, any other LF is a byte of the line.
inline std::vector<std::string> ModelToolLines(std::string_view text) {
  text = BeforeCtrlZ(text);
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t cr = text.find(kCarriageReturn, at);
    std::string_view line = text.substr(at, cr == std::string_view::npos ? std::string_view::npos : cr - at);
    lines.emplace_back(line.substr(0, kLineCut));
    if (cr == std::string_view::npos) break;
    at = cr + 1;
    if (at < text.size() && text[at] == kLineFeed) ++at;
  }
  return lines;
}

// The verifier's files may open with a UTF-8 byte-order mark, which is no text.
inline std::string_view WithoutByteOrderMark(std::string_view text) {
  return text.starts_with(kByteOrderMark) ? text.substr(kByteOrderMark.size()) : text;
}

// The verifier's rule for the sysop's files: CR LF, a lone CR or a lone LF
// ends a line.
inline std::vector<std::string> ModelSysopLines(std::string_view text) {
  text = BeforeCtrlZ(WithoutByteOrderMark(text));
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find_first_of("\r\n", at);
    std::string_view line = text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
    lines.emplace_back(line.substr(0, kLineCut));
    if (end == std::string_view::npos) break;
    at = end + 1;
    if (text[end] == kCarriageReturn && at < text.size() && text[at] == kLineFeed) ++at;
  }
  return lines;
}

// The last of those lines has no line end, and no Ctrl-Z stands after it.
inline bool ModelLastLineTorn(std::string_view text) {
  text = WithoutByteOrderMark(text);
  if (text.find(kCtrlZ) != std::string_view::npos || text.empty()) return false;
  return text.back() != kCarriageReturn && text.back() != kLineFeed;
}

}  // namespace torvik::fuzz
