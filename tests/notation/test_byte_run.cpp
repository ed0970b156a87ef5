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

// Two stops: the run ends at whichever comes first, at every place in and
// past a group, and a byte that is neither never stops it.
TEST(CopyRunBeforeEither, StopsAtTheFirstOfTwoStopBytes) {
  for (std::size_t length = 1; length <= 40; ++length) {
    for (std::size_t first = 0; first < length; ++first) {
      for (char which : {'~', '\x01'}) {
        std::unique_ptr<char[]> source(new char[length]);
        for (std::size_t i = 0; i < length; ++i) source[i] = static_cast<char>('a' + i % 26);
        source[first] = which;
        if (first + 1 < length) source[first + 1] = which == '~' ? '\x01' : '~';
        std::vector<char> out(length + kRunSlack, '#');
        const std::size_t count = CopyRunBeforeEither(source.get(), source.get() + length, '\x01', '~', out.data());
        ASSERT_EQ(count, first) << "length " << length << " stop " << static_cast<int>(which);
        EXPECT_EQ(std::string(out.data(), count), std::string(source.get(), count));
      }
    }
    std::string plain(length, '\x02');
    char out[40 + kRunSlack];
    EXPECT_EQ(CopyRunBeforeEither(plain.data(), plain.data() + length, '\x01', '~', out), length);
  }
}

}  // namespace
}  // namespace torvik
