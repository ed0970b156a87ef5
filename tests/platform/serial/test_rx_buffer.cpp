// The receive ring: order kept across its end, what does not fit refused,
// its space the same however much passes through.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/serial/rx_buffer.h"

namespace torvik {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes TakeAll(RxBuffer& ring) {
  Bytes got;
  while (!ring.Empty()) got.push_back(ring.Take());
  return got;
}

TEST(RxBuffer, KeepsTheOrderAcrossItsEndAndRefusesWhatDoesNotFit) {
  RxBuffer ring(8);
  EXPECT_EQ(ring.Append(Bytes{1, 2, 3, 4, 5, 6}), 6u);
  EXPECT_EQ(ring.Take(), 1);
  EXPECT_EQ(ring.Take(), 2);
  EXPECT_EQ(ring.Take(), 3);
  // 4 5 6 wait; 7 to 11 go in around the end, 12 does not fit.
  EXPECT_EQ(ring.Append(Bytes{7, 8, 9, 10, 11, 12}), 5u);
  EXPECT_EQ(ring.Free(), 0u);
  EXPECT_EQ(TakeAll(ring), (Bytes{4, 5, 6, 7, 8, 9, 10, 11}));
  EXPECT_EQ(ring.Append(Bytes{13}), 1u);
  EXPECT_EQ(ring.Append(Bytes{}), 0u);
  ring.Clear();
  EXPECT_TRUE(ring.Empty());
  EXPECT_EQ(ring.Free(), 8u);
}

TEST(RxBuffer, ASteadyStreamReusesTheSameSpace) {
  RxBuffer ring(64);
  std::uint8_t next = 0;
  std::uint8_t expected = 0;
  for (int round = 0; round < 10000; ++round) {
    // Always a few bytes behind: never empty when more comes.
    Bytes block(7);
    for (auto& b : block) b = next++;
    ASSERT_EQ(ring.Append(block), 7u);
    while (ring.Size() > 3) ASSERT_EQ(ring.Take(), expected++);
  }
  EXPECT_EQ(ring.Capacity(), 64u);
}

}  // namespace
}  // namespace torvik
