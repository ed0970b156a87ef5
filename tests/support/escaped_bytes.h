// escaped_bytes.h - bytes written out for a test's name and failure messages:
// printable ASCII as it is, every other byte as \xNN; a long run is cut to
// its first 40 bytes and its length.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace torvik {

inline std::string EscapedBytes(std::string_view bytes) {
  constexpr std::size_t kShown = 40;
  std::string text;
  for (char c : bytes.substr(0, kShown)) {
    auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
      text += c;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      text += hex;
    }
  }
  if (bytes.size() > kShown) text += "...(" + std::to_string(bytes.size()) + " bytes)";
  return text;
}

}  // namespace torvik
