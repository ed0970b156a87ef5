// The converters' line reader against the model of its rule, over blocks of
// every size and a source that hands out fewer bytes than asked.
//
// Input: the block size, the largest piece the source gives at once, then the text.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "line_lists.h"
#include "notation/line_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t blockSize = 1 + data[0];
  const std::size_t piece = 1 + data[1];
  const std::string_view text = torvik::fuzz::AsText(data + 2, size - 2);

  std::size_t given = 0;
  bool endReported = false;
  torvik::LineReader reader(
      [&](char* into, std::size_t room) -> long {
        FUZZ_CHECK(!endReported);  // never asked again once it said "the end"
        std::size_t count = std::min({room, piece, text.size() - given});
        std::memcpy(into, text.data() + given, count);
        given += count;
        if (count == 0) endReported = true;
        return static_cast<long>(count);
      },
      blockSize);

  const std::vector<std::string> expected = torvik::fuzz::ModelToolLines(text);
  std::size_t index = 0;
  std::string_view line;
  while (reader.Next(line)) {
    FUZZ_CHECK(index < expected.size());
    FUZZ_CHECK(line == expected[index]);
    ++index;
  }
  FUZZ_CHECK(index == expected.size());
  FUZZ_CHECK(!reader.Failed());
  return 0;
}
