// The two line transforms against the notation's defining steps, written here
// as they are given (NextField, StrToLong, LongToStr, AppendStr), on many
// generated lines: the one-pass transforms must agree byte for byte.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "notation/compile_line.h"
#include "notation/list_line.h"
#include "support/escaped_bytes.h"

namespace torvik {
namespace {

PString CompileBySteps(const PString& line) {
  PString result;
  Cursor pos = 1;
  while (pos <= line.size()) {
    AppendStr(result, NextField(line, '~', pos));
    if (pos > line.size()) break;
    PString number = NextField(line, '~', pos);
    if (number.empty()) {
      AppendStr(result, "~");
    } else {
      result.push_back('\x01');
      result.push_back(static_cast<char>(StrToLong(number) % 256));
    }
  }
  return result;
}

// Each tilde of the text twice: a listing must compile back to its screen.
PString TildesDoubled(const PString& field) {
  PString doubled;
  for (char c : field.view()) {
    doubled.push_back(c);
    if (c == '~') doubled.push_back(c);
  }
  return doubled;
}

PString ListBySteps(const PString& line) {
  PString result;
  Cursor pos = 1;
  while (pos <= line.size()) {
    AppendStr(result, TildesDoubled(NextField(line, '\x01', pos)));
    if (line[pos - 2] != '\x01') continue;  // the field ran to the end
    if (pos > line.size()) {
      AppendStr(result, "\x01");  // our reading of a 0x01 without its attribute
      break;
    }
    AppendStr(result, "~");
    AppendStr(result, LongToStr(line.byte(pos - 1)));
    AppendStr(result, "~");
    ++pos;
  }
  return result;
}

// Lines from a small alphabet, so that the special bytes meet in every order.
class LineGenerator {
 public:
  std::string Next(const std::string& alphabet) {
    std::string line;
    std::size_t length = Step() % 256;
    for (std::size_t i = 0; i < length; ++i) line += alphabet[Step() % alphabet.size()];
    return line;
  }

 private:
  std::uint32_t Step() {
    state_ = state_ * 1664525u + 1013904223u;
    return state_ >> 8;
  }
  std::uint32_t state_ = 2024;
};

TEST(NotationSteps, CompileLineAgreesWithTheSteps) {
  LineGenerator lines;
  for (int i = 0; i < 20000; ++i) {
    PString line(lines.Next("~~~0123456789 ax\x01"));
    ASSERT_EQ(CompileLine(line), CompileBySteps(line)) << EscapedBytes(line.view());
  }
}

TEST(NotationSteps, ListLineAgreesWithTheSteps) {
  LineGenerator lines;
  const std::string alphabet = std::string("\x01\x01\x01~a9 \xFF\x0D\x00", 10);
  for (int i = 0; i < 20000; ++i) {
    PString line(lines.Next(alphabet));
    ASSERT_EQ(ListLine(line), ListBySteps(line)) << EscapedBytes(line.view());
  }
}

}  // namespace
}  // namespace torvik
