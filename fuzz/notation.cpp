// The notation's line transforms against plain models of their rules, and
// the round trip: a listing compiled again gives the screen line back.
#include <algorithm>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "notation/colour_notation.h"
#include "notation/compile_line.h"
#include "notation/list_line.h"
#include "support/pstring.h"

namespace {

using torvik::kColourCode;
using torvik::kNotationTilde;
using torvik::PString;

// The compiler's rule step by step: text up to a tilde is copied; a tilde at
// the end of the line is dropped; "~~" is one tilde; otherwise the text up to
// the next tilde (or the end of the line) is a number whose leading digits,
// modulo 256, follow a 0x01.
std::string ModelCompile(std::string_view line) {
  std::string out;
  std::size_t at = 0;
  while (at < line.size()) {
    std::size_t tilde = line.find(kNotationTilde, at);
    if (tilde == std::string_view::npos) {
      out.append(line.substr(at));
      break;
    }
    out.append(line.substr(at, tilde - at));
    at = tilde + 1;
    if (at == line.size()) break;
    std::size_t close = line.find(kNotationTilde, at);
    std::string_view number = line.substr(at, close == std::string_view::npos ? std::string_view::npos : close - at);
    at = close == std::string_view::npos ? line.size() : close + 1;
    if (number.empty()) {
      out.push_back(kNotationTilde);
      continue;
    }
    unsigned value = 0;
    for (char c : number) {
      if (c < '0' || c > '9') break;
      value = (value * 10 + static_cast<unsigned>(c - '0')) % 256;
    }
    out.push_back(kColourCode);
    out.push_back(static_cast<char>(value));
  }
  return out;
}

// The lister's rule, uncut: 0x01 and A become "~A~"; a "~" becomes "~~"; a
// 0x01 with no byte after it is copied; every other byte is copied.
std::string ModelListUncut(std::string_view line) {
  std::string out;
  for (std::size_t at = 0; at < line.size(); ++at) {
    if (line[at] == kNotationTilde) {
      out += "~~";
      continue;
    }
    if (line[at] != kColourCode || at + 1 == line.size()) {
      out.push_back(line[at]);
      continue;
    }
    out += kNotationTilde + std::to_string(static_cast<unsigned char>(line[++at])) + kNotationTilde;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view line = torvik::fuzz::AsText(data, std::min(size, PString::kMaxLength));
  const PString in(line);
  char room[torvik::kTransformRoom];

  const PString compiled = torvik::CompileLine(in);
  FUZZ_CHECK(compiled.view() == ModelCompile(line));
  FUZZ_CHECK(std::string_view(room, torvik::CompileLineInto(line, room)) == compiled.view());

  const PString listed = torvik::ListLine(in);
  const std::string uncut = ModelListUncut(line);
  FUZZ_CHECK(listed.view() == std::string_view(uncut).substr(0, PString::kMaxLength));
  FUZZ_CHECK(std::string_view(room, torvik::ListLineInto(line, room)) == listed.view());

  // Every listing that the cut at 255 leaves whole compiles back to its line.
  if (uncut.size() <= PString::kMaxLength) FUZZ_CHECK(torvik::CompileLine(listed) == in);
  return 0;
}
