// door_channel.h - the channel to both sides at once: the local console and
// the caller.
//
// Every operation on the door channel runs its own part first (its own hooks,
// its own Attr and CodeState), then Local's, then Remote's. Keys come from
// whichever side has one, the local keyboard first. Local and Remote keep
// their own fields and hook lists for one-sided output; the door channel's
// hooks run for an operation called on Local or Remote alone only while
// Remote waits for room on a line that does not take its output.
//
// Without a remote line only the local keyboard can answer a prompt. Once that
// keyboard has ended (end of file, hung up, none at all), every key read is
// Enter: the prompt is taken as answered instead of waiting out the caller's
// time for a key that can never come.
#pragma once

#include <cstdint>
#include <string_view>

#include "door/channel.h"
#include "door/console_channel.h"
#include "door/fossil_channel.h"

namespace torvik {

class DoorChannel : public Channel {
 public:
  explicit DoorChannel(DoorServices& services);
  ~DoorChannel() override;

  // Remote's Init with the same four values; false when the driver does not answer.
  bool Init(std::uint16_t port, bool keepLine, std::uint32_t lineRate, std::uint8_t emulation);
  // Its own hooks freed, then Local's, then Remote's (drained and released).
  void Done() override;

  bool KeyAvailable() override;
  std::uint8_t ReadKey() override;
  void ClearScreen() override;
  void SetColour(std::uint8_t a) override;
  void WriteChar(std::uint8_t ch) override;
  void WriteGlyph(std::uint8_t ch) override;  // Local draws it, Remote sends it
  // What the line takes at once goes to both sides in one piece; a byte it
  // has no room for goes as WriteChar sends it, the console first, then the
  // line's wait. The console never shows more than that byte ahead of the
  // line, as with WriteChar for every byte.
  void WriteRun(std::string_view run) override;
  bool LineGone() override { return Remote.LineGone(); }  // the caller's line

  ConsoleChannel Local;
  FossilChannel Remote;

 private:
  bool NoKeyCanCome() const;
};

}  // namespace torvik
