// The modem's NO CARRIER told apart from keys: the watch on its own, on bytes
// and ticks, then the remote channel of a line without carrier detect and of
// one with a carrier wire.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/fossil_channel.h"
#include "door/no_carrier_watch.h"
#include "door_fixture.h"

namespace torvik {
namespace {

struct Arrival {
  std::int32_t tick;
  std::string bytes;
};

TEST(NoCarrierWatchTest, TellsTheResultFromKeys) {
  const struct {
    const char* name;
    std::vector<Arrival> arrivals;
    std::string keys;  // what came out by tick 20
    bool lost;
  } cases[] = {
      {"the result", {{0, "\r\nNO CARRIER\r\n"}}, "", true},
      {"in lower case", {{0, "\r\nno carrier\r\n"}}, "", true},
      {"with more on its line", {{0, "\r\nNO CARRIER 00:12:04\r\n"}}, "", true},
      {"after many line ends", {{0, "\r\r\r\nNO CARRIER\r\n"}}, "", true},
      {"split, within the gap", {{0, "\r\nNO C"}, {2, "ARRIER\r\n"}}, "", true},
      {"what was typed before it is no answer", {{0, "12\r\nNO CARRIER\r\n"}}, "", true},
      {"what comes after it is the modem's echo", {{0, "\r\nNO CARRIER\r\n"}, {1, "Press ENTER\r\n"}}, "", true},
      {"Enter alone", {{0, "\r"}}, "\r", false},
      {"Enter, then N slowly", {{0, "\r"}, {5, "N"}}, "\rN", false},
      {"split, past the gap", {{0, "\r\nNO C"}, {3, "ARRIER\r\n"}}, "\r\nNO CARRIER\r\n", false},
      {"text that is no result", {{0, "\r\nNO CARRY\r"}}, "\r\nNO CARRY\r", false},
      {"the text without a line end before it", {{0, "NO CARRIER\r\n"}}, "NO CARRIER\r\n", false},
      {"a number", {{0, "555-1234\r"}}, "555-1234\r", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NoCarrierWatch watch;
    std::string keys;
    for (const Arrival& a : c.arrivals) {
      for (char b : a.bytes) watch.Take(static_cast<std::uint8_t>(b), a.tick);
      while (watch.KeyReady()) keys.push_back(static_cast<char>(watch.NextKey()));
    }
    watch.Advance(20);
    while (watch.KeyReady()) keys.push_back(static_cast<char>(watch.NextKey()));
    EXPECT_EQ(keys, c.keys);
    EXPECT_EQ(watch.CarrierLost(), c.lost);
    EXPECT_EQ(watch.Held(), 0u);
  }
}

TEST(NoCarrierWatchTest, HoldsALineEndForTheGapOnly) {
  NoCarrierWatch watch;
  watch.Take('\r', 100);
  watch.Take('\n', 100);
  EXPECT_FALSE(watch.KeyReady());
  watch.Advance(100 + kResultGapTicks);
  EXPECT_FALSE(watch.KeyReady());
  watch.Advance(100 + kResultGapTicks + 1);
  ASSERT_TRUE(watch.KeyReady());
  EXPECT_EQ(watch.NextKey(), '\r');
  EXPECT_EQ(watch.NextKey(), '\n');
  // A run of line ends holds two at most: the ones before go at once.
  for (int i = 0; i < 5; ++i) watch.Take('\r', 200);
  EXPECT_EQ(watch.Held(), 2u);
  watch.Release();
  int keys = 0;
  for (; watch.KeyReady(); ++keys) watch.NextKey();
  EXPECT_EQ(keys, 5);
  watch.Take('\r', 300);
  for (char b : std::string("\nNO CARRIER")) watch.Take(static_cast<std::uint8_t>(b), 300);
  EXPECT_TRUE(watch.CarrierLost());
  watch.Clear();
  EXPECT_FALSE(watch.CarrierLost());
}

using RemoteKeysTest = DoorTest;

// The same bytes at a prompt: keys on a line with a carrier wire (its carrier
// tells), the caller gone on a line without one.
TEST_F(RemoteKeysTest, ALineWithoutCarrierDetectTakesTheResultOutOfTheKeys) {
  for (const bool wire : {true, false}) {
    SCOPED_TRACE(wire ? "a carrier wire" : "no carrier wire");
    FossilChannel remote(services);
    ASSERT_TRUE(remote.Init(kTestPort, true, 0, kEmulationPlain));
    driver.SetCarrierWire(kTestPort, wire);
    driver.Receive(kTestPort, "7\r\nNO CARRIER\r\n");
    std::string keys;
    for (int poll = 0; poll < 10; ++poll, waiter.Idle()) {
      while (remote.KeyAvailable()) keys.push_back(static_cast<char>(remote.ReadKey()));
    }
    EXPECT_EQ(keys, wire ? "7\r\nNO CARRIER\r\n" : "7");
    EXPECT_EQ(remote.NoCarrierSeen(), !wire);
    driver.Receive(kTestPort, "x");  // the modem's echo, or nothing after all
    EXPECT_EQ(remote.KeyAvailable(), wire);
    remote.PurgeInput();
    EXPECT_FALSE(remote.NoCarrierSeen());
    remote.Done();
  }
}

// On a line with a carrier wire, bytes read with the carrier already gone
// (the modem's NO CARRIER in the block that brought the carrier's drop) are
// no keys: they wait for the owner's carrier watch, which ends the call.
TEST_F(RemoteKeysTest, WhatComesWithTheCarrierGoneIsNoKey) {
  FossilChannel remote(services);
  ASSERT_TRUE(remote.Init(kTestPort, true, 0, kEmulationPlain));
  driver.Receive(kTestPort, "\r\nNO CARRIER\r\n");
  driver.SetCarrier(kTestPort, false);
  EXPECT_FALSE(remote.KeyAvailable());
  EXPECT_FALSE(remote.NoCarrierSeen());  // the carrier itself tells
  EXPECT_EQ(driver.PendingInput(kTestPort), 14u);
  driver.SetCarrier(kTestPort, true);
  ASSERT_TRUE(remote.KeyAvailable());
  EXPECT_EQ(remote.ReadKey(), '\r');
  remote.Done();
}

}  // namespace
}  // namespace torvik
