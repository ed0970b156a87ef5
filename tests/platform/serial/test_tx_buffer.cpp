// The transmit buffer's two bounds: room for data at its capacity, and a
// limit on everything queued that Append never passes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/serial/tx_buffer.h"

namespace torvik {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(TxBuffer, RoomEndsAtTheCapacityAndAppendStopsAtTheLimit) {
  TxBuffer buffer(4, 10);
  EXPECT_TRUE(buffer.Append(Bytes{1, 2, 3}));
  EXPECT_TRUE(buffer.HasRoom());
  EXPECT_TRUE(buffer.Append(Bytes{4, 5}));  // an escape may pass the capacity
  EXPECT_FALSE(buffer.HasRoom());
  EXPECT_TRUE(buffer.Append(Bytes{6, 7, 8, 9}));  // a command: up to the limit
  EXPECT_EQ(buffer.Headroom(), 1u);
  EXPECT_FALSE(buffer.Append(Bytes{10, 11}));  // whole or not at all
  EXPECT_TRUE(buffer.Append(Bytes{10}));
  EXPECT_FALSE(buffer.Append(Bytes{11}));

  Bytes written;
  buffer.WriteOut([&](const std::uint8_t* data, std::size_t size) -> long {
    written.insert(written.end(), data, data + size);
    return static_cast<long>(size);
  });
  EXPECT_EQ(written, (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_EQ(buffer.Headroom(), 10u);
}

// A purge after the system took part of the buffer: nothing of the old
// bytes is left to send, and what comes next goes out alone.
TEST(TxBuffer, DiscardAfterAPartialWriteLeavesItEmptyAndSendsOnlyNewBytes) {
  TxBuffer buffer(8, 32);
  ASSERT_TRUE(buffer.Append(Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  Bytes written;
  auto takeThree = [&](const std::uint8_t* data, std::size_t size) -> long {
    const std::size_t taken = std::min<std::size_t>(size, 3);
    written.insert(written.end(), data, data + taken);
    return static_cast<long>(taken);
  };
  EXPECT_EQ(buffer.WriteOut(takeThree), TxBuffer::WriteResult::kBlocked);
  EXPECT_EQ(written, (Bytes{1, 2, 3}));
  buffer.DiscardUnkept();
  EXPECT_TRUE(buffer.Empty());
  EXPECT_EQ(buffer.Size(), 0u);
  EXPECT_EQ(buffer.Headroom(), 32u);

  ASSERT_TRUE(buffer.Append(Bytes{20, 21}));
  written.clear();
  EXPECT_EQ(buffer.WriteOut([&](const std::uint8_t* data, std::size_t size) -> long {
    written.insert(written.end(), data, data + size);
    return static_cast<long>(size);
  }),
            TxBuffer::WriteResult::kEmpty);
  EXPECT_EQ(written, (Bytes{20, 21}));
}

}  // namespace
}  // namespace torvik
