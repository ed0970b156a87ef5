// The verifier's reader of the sysop's text files against the model of its
// rule, from a real file. The first input byte moves the text along the
// reader's buffer by a filler, so lines meet the buffer's end anywhere.
#include <cstdint>
#include <string>
#include <vector>

#include "board/text_lines.h"
#include "fuzz_support.h"
#include "line_lists.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static torvik::fuzz::MemoryFile file;
  if (size < 1) return 0;
  constexpr std::size_t kFillerStep = 17;  // 255 steps reach past a 4 KiB buffer
  std::string text(data[0] * kFillerStep, 'f');
  text += torvik::fuzz::AsText(data + 1, size - 1);

  torvik::TextLineReader reader;
  FUZZ_CHECK(reader.Open(file.Hold(text)));
  const std::vector<std::string> expected = torvik::fuzz::ModelSysopLines(text);
  std::size_t index = 0;
  torvik::PString line;
  while (reader.ReadLine(line)) {
    FUZZ_CHECK(index < expected.size());
    FUZZ_CHECK(line.view() == expected[index]);
    ++index;
    FUZZ_CHECK(reader.Torn() == (index == expected.size() && torvik::fuzz::ModelLastLineTorn(text)));
  }
  FUZZ_CHECK(index == expected.size());
  return 0;
}
