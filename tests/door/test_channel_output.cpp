// Channel output: colours per emulation, the colour-code reader, raw and coded text, hooks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/console_channel.h"
#include "door/door_channel.h"
#include "door/fossil_channel.h"
#include "door_fixture.h"

namespace torvik {
namespace {

// Writes through remote, console and door channels and compares the bytes logged by the scripted
// driver, or the cells of the screen model, with exact expectations. Remote() opens the shared
// channel and then clears the driver's log, so Sent() returns just what the test itself wrote.
// Where outputs must be told apart, the channels get different ports, because the log is kept per
// port. Attr and CodeState are checked beside the output, since a channel carries both from one
// call to the next.
class ChannelOutputTest : public DoorTest {
 protected:
  // A remote channel on COM1 with the given emulation, the open logged away.
  FossilChannel& Remote(std::uint8_t emulation) {
    remote_.Init(kTestPort, true, 0, emulation);
    driver.ClearEvents(kTestPort);
    return remote_;
  }
  std::string Sent() { return driver.SentText(kTestPort); }

  FossilChannel remote_{services};
};

TEST_F(ChannelOutputTest, FreshRemoteChannelAskedForAttributeZeroSendsNothing) {
  for (std::uint8_t emulation : {kEmulationAnsi, kEmulationAvatar}) {
    FossilChannel channel(services);
    ASSERT_TRUE(channel.Init(kTestPort, true, 0, emulation));
    channel.SetColour(0x00);
    EXPECT_EQ(channel.Attr, 0x00);
  }
  EXPECT_EQ(Sent(), "");
}

TEST_F(ChannelOutputTest, SetColourSendsTheEmulationsSequenceAndKeepsTheAttribute) {
  FossilChannel& ansi = Remote(kEmulationAnsi);
  // From 0x00 to 0x07 only the foreground differs, so 37 is sent alone. 0x0E then adds the bright
  // bit (1) and colour 6, which is ANSI 3 (33). The repeated 0x0E is no change and sends nothing.
  ansi.SetColour(0x07);
  ansi.SetColour(0x0E);
  ansi.SetColour(0x0E);
  EXPECT_EQ(Sent(), "\x1b[37m\x1b[1;33m");
  EXPECT_EQ(ansi.Attr, 0x0E);

  FossilChannel avatar(services);
  avatar.Init(1, true, 0, kEmulationAvatar);
  avatar.SetColour(0x87);
  // The blink bit travels apart from the colours: 0x87 goes out as attribute 0x07 followed by the
  // blink command 0x16 0x02.
  EXPECT_EQ(driver.SentText(1), "\x16\x01\x07\x16\x02");

  // Plain text, and any emulation the door does not know, only store the attribute.
  for (std::uint8_t emulation : {kEmulationPlain, std::uint8_t{3}, std::uint8_t{0xFF}}) {
    FossilChannel plain(services);
    plain.Init(2, true, 0, emulation);
    plain.SetColour(0x1F);
    EXPECT_EQ(plain.Attr, 0x1F);
  }
  EXPECT_EQ(driver.SentText(2), "");
}

TEST_F(ChannelOutputTest, ClearScreenPerEmulation) {
  const struct {
    std::uint8_t emulation;
    std::string bytes;
  } cases[] = {{kEmulationPlain, ""}, {kEmulationAnsi, "\x1b[2J"}, {kEmulationAvatar, "\x0C"}, {9, ""}};
  std::uint16_t port = 0;
  for (const auto& c : cases) {
    FossilChannel channel(services);
    channel.Init(port, true, 0, c.emulation);
    channel.ClearScreen();
    EXPECT_EQ(driver.SentText(port), c.bytes) << int(c.emulation);
    ++port;
  }
}

TEST_F(ChannelOutputTest, DoorChannelClearsTheLocalScreenEvenWhenTheCallerGetsNothing) {
  DoorChannel door(services);
  ASSERT_TRUE(door.Init(kTestPort, true, 0, kEmulationPlain));
  screen.PutText("old text");
  door.SetColour(0x1E);
  door.ClearScreen();
  EXPECT_EQ(Row(1, 8), "        ");
  EXPECT_EQ(screen.At(1, 1).attribute, 0x1E);
  EXPECT_EQ(screen.CursorColumn(), 1);
  EXPECT_EQ(screen.CursorRow(), 1);
  EXPECT_EQ(Sent(), "");
}

TEST_F(ChannelOutputTest, ColourCodeSetsTheAttributeOfWhatFollows) {
  ConsoleChannel local(services);
  // The attribute has the same value as the lead-in, so the reader must go by its state and not by
  // the byte: the first 0x01 starts the code, the second is the colour, and 0x41 is the A.
  local.WriteCoded(PString(std::string_view("\x01\x01\x41", 3)));
  EXPECT_EQ(screen.At(1, 1), (Cell{'A', 0x01}));
  EXPECT_EQ(local.Attr, 0x01);
  EXPECT_EQ(local.CodeState, kCodeReadingText);
}

TEST_F(ChannelOutputTest, ColourCodeSplitAcrossTwoCallsStillApplies) {
  ConsoleChannel local(services);
  local.WriteCoded(PString(std::string_view("AB\x01", 3)));
  EXPECT_EQ(local.CodeState, kCodeAfterLeadIn);
  // The literal is split before the C because C is a hex digit and would otherwise be read as part
  // of the \x1E escape.
  local.WriteCoded(
      PString(std::string_view("\x1E"
                               "C",
                               2)));
  EXPECT_EQ(screen.At(1, 1), (Cell{'A', 0x07}));
  EXPECT_EQ(screen.At(2, 1), (Cell{'B', 0x07}));
  EXPECT_EQ(screen.At(3, 1), (Cell{'C', 0x1E}));
  EXPECT_EQ(screen.CursorColumn(), 4);
}

TEST_F(ChannelOutputTest, LineEndOfWriteCodedLineBypassesTheReader) {
  FossilChannel& remote = Remote(kEmulationAnsi);
  remote.WriteCodedLine(PString(std::string_view("X\x01", 2)));
  // The lead-in ends the string, so the reader is waiting for an attribute when the line end goes
  // out. Fed through the reader, the CR would be taken as colour 0x0D and lost from the line.
  EXPECT_EQ(Sent(), "X\r\n");
  EXPECT_EQ(remote.CodeState, kCodeAfterLeadIn);
  remote.WriteCoded(
      PString(std::string_view("\x0E"
                               "Y",
                               2)));
  EXPECT_EQ(Sent(), "X\r\n\x1b[1;33mY");
  EXPECT_EQ(remote.Attr, 0x0E);
}

TEST_F(ChannelOutputTest, AnyByteAfterTheLeadInIsAnAttribute) {
  FossilChannel& remote = Remote(kEmulationAvatar);
  // 0x0D and 0x00 serve as colours here, not as a line end or a string end. The explicit lengths,
  // 9 in and 12 out, keep the literals from being cut at the zero byte.
  remote.WriteCoded(
      PString(std::string_view("\x01\x01"
                               "a"
                               "\x01\x0D"
                               "b"
                               "\x01\x00"
                               "c",
                               9)));
  EXPECT_EQ(Sent(), std::string("\x16\x01\x01"
                                "a"
                                "\x16\x01\x0D"
                                "b"
                                "\x16\x01\x00"
                                "c",
                                12));
}

TEST_F(ChannelOutputTest, RawOutputPassesTheLeadInThroughAndLeavesTheReaderAlone) {
  FossilChannel& remote = Remote(kEmulationAnsi);
  // Leaves the reader waiting for an attribute, so the raw calls below would show it if they fed
  // the reader: their first byte would be swallowed as a colour.
  remote.WriteCodedChar(kColourCode);
  remote.WriteRaw(PString(std::string_view("\x01\x0E", 2)));
  remote.WriteRawLine(PString(std::string_view("\x01", 1)));
  remote.WriteChar(kColourCode);
  EXPECT_EQ(Sent(), std::string("\x01\x0E\x01\r\n\x01"));
  EXPECT_EQ(remote.Attr, 0x00);
  EXPECT_EQ(remote.CodeState, kCodeAfterLeadIn);  // still waiting for its attribute
}

TEST_F(ChannelOutputTest, HooksRunOnceBeforeEachOutputStringAndNeverForSingleBytes) {
  FossilChannel& remote = Remote(kEmulationPlain);
  std::vector<std::size_t> sentAtRun;
  struct Recorder {
    ScriptedDriver* driver;
    std::vector<std::size_t>* log;
    void Run() { log->push_back(driver->SentText(kTestPort).size()); }
  } recorder{&driver, &sentAtRun};
  remote.AddIdleHook(MemberIdleHook<&Recorder::Run>(recorder));

  remote.WriteRaw("ab");       // hooks at 0
  remote.WriteRawLine("c");    // hooks at 2
  remote.WriteCoded("d");      // hooks at 5
  remote.WriteCodedLine("e");  // hooks at 6
  remote.ClearScreen();        // hooks at 9
  remote.WriteChar('f');
  remote.WriteCodedChar('g');
  EXPECT_EQ(Sent(), "abc\r\nde\r\nfg");
  // Each line call adds one entry although it sends text and CR LF: c moves the count from 2 to 5.
  // The clear adds one too, at 9, though plain emulation sends nothing for it.
  EXPECT_EQ(sentAtRun, (std::vector<std::size_t>{0, 2, 5, 6, 9}));
}

TEST_F(ChannelOutputTest, ConsoleChannelSetColourColoursTheLocalOutput) {
  ConsoleChannel local(services);
  CountingHook hook;
  local.AddIdleHook(hook.hook());
  local.SetColour(0x4F);
  local.WriteChar('Z');
  EXPECT_EQ(screen.Attribute(), 0x4F);
  EXPECT_EQ(screen.At(1, 1), (Cell{'Z', 0x4F}));
  // The one run comes from SetColour; WriteChar adds none.
  EXPECT_EQ(hook.runs, 1);
}

}  // namespace
}  // namespace torvik
