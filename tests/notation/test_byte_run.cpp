// The group-wise run copy: the count, the bytes copied, and no read past the
// end of the source (the source is a heap block of exactly its size, so the
// address sanitizer sees any over-read).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "notation/byte_run.h"

namespace torvik {
namespace {

TEST(CopyRunBefore, StopsAtTheFirstStopByteOrTheEnd) {
  for (std::size_t length = 0; length <= 40; ++length) {
    for (std::size_t stopAt = 0; stopAt <= length; ++stopAt) {  // stopAt == length: no stop byte
      std::unique_ptr<char[]> source(new char[length == 0 ? 1 : length]);
      for (std::size_t i = 0; i < length; ++i) source[i] = static_cast<char>('a' + i % 26);
      if (stopAt < length) source[stopAt] = '~';
      if (stopAt + 1 < length) source[stopAt + 1] = '~';  // a second stop byte is never reached
      std::vector<char> out(length + kRunSlack, '#');

      std::size_t count = CopyRunBefore(source.get(), source.get() + length, '~', out.data());
      ASSERT_EQ(count, stopAt) << "length " << length;
      EXPECT_EQ(std::string(out.data(), count), std::string(source.get(), count)) << "length " << length;
    }
  }
}

TEST(CopyRunBefore, FindsEveryByteValueAsAStop) {
  for (int stop = 0; stop < 256; ++stop) {
    std::string text(20, static_cast<char>(stop == 'x' ? 'y' : 'x'));
    text[17] = static_cast<char>(stop);
    char out[20 + kRunSlack];
    EXPECT_EQ(CopyRunBefore(text.data(), text.data() + text.size(), static_cast<char>(stop), out), 17u) << stop;
  }
}

}  // namespace
}  // namespace torvik
