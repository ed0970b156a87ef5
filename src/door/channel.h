// channel.h - the channel base: text out with colour codes, keys in, idle hooks.
//
// A channel writes characters, raw strings and strings with embedded colour
// codes (0x01 then an attribute byte), sets colours, clears the screen, shows
// screen files and reads keys. The six virtual operations keep their slot
// order: KeyAvailable, ReadKey, ClearScreen, SetColour, WriteChar, WriteRaw.
//
// Idle hooks run synchronously inside the operations: once at the start of
// every output string (WriteRaw, WriteRawLine, WriteCoded, WriteCodedLine,
// ShowFile, ClearScreen, SetColour), on every poll of KeyAvailable, and
// throughout Wait. WriteChar, WriteRun and WriteCodedChar never run them. A hook may
// throw to end a run; every operation here is exception-neutral, so the
// channel can still be Done() afterwards.
//
// Waiting never spins: between two polls that found nothing, ReadKey and Wait
// sleep in the services' Waiter until a key, a byte, a line event or the
// earliest deadline asked for: Wait asks for its own end, and a hook that
// watches a time asks for it at every run (Waiter::WakeBy).
//
// Characters between two colour codes, and every raw string, go to the kinds
// as one run (WriteRun): a kind that can takes the run in one piece (the
// console a run at a time, the line with one look at its room), the others
// get WriteChar for every byte, in order, as before.
//
// Text from a record, a list or a file (a name, a number, a screen's name)
// goes out through WriteGlyph: the console draws its every byte as a glyph,
// so a CR or a BS in it cannot move the cursor over what the sysop sees; the
// line gets the bytes as WriteChar sends them.
#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "door/door_services.h"
#include "support/ascii.h"
#include "support/pstring.h"

namespace torvik {

// ShowFile reads the file in blocks of at most this many bytes.
inline constexpr std::size_t kShowFileBlockSize = 65535;

// InputFlags bits (ReadLine).
inline constexpr std::uint8_t kInputEchoMask = 0x01;       // echo MaskChar instead of the key
inline constexpr std::uint8_t kInputFullFieldEnds = 0x02;  // a full field ends the line

// CodeState values of the colour-code reader.
inline constexpr std::uint8_t kCodeReadingText = 0;
inline constexpr std::uint8_t kCodeAfterLeadIn = 1;

// One idle hook: a procedure and the object it acts on. Two hooks are the same
// hook when both parts are equal.
struct IdleHook {
  void (*proc)(void* context) = nullptr;
  void* context = nullptr;
  void operator()() const { proc(context); }
  friend bool operator==(const IdleHook&, const IdleHook&) = default;
};

// A hook that calls object.*Method(); the same method on the same object
// always gives an equal hook, so it can be removed again.
template <auto Method, class T>
IdleHook MemberIdleHook(T& object) {
  return IdleHook{[](void* context) { (static_cast<T*>(context)->*Method)(); }, &object};
}

class Channel {
 public:
  explicit Channel(DoorServices& services);
  virtual ~Channel();
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;

  // --- the six virtual operations, in slot order
  // Runs the idle hooks; the kinds add the answer.
  virtual bool KeyAvailable();
  // Polls KeyAvailable until it says yes, sleeping between polls; the kinds
  // then read the key (a key without a character code gives 0, then its scan code).
  virtual std::uint8_t ReadKey();
  virtual void ClearScreen();              // runs the idle hooks
  virtual void SetColour(std::uint8_t a);  // runs the idle hooks, then Attr := a
  virtual void WriteChar(std::uint8_t ch) = 0;
  // Runs the idle hooks once, then WriteChar for every byte; 0x01 is a byte like any other.
  virtual void WriteRaw(const PString& s);

  // Not one of the six: one byte of outside text, as WriteChar writes it but
  // drawn on the console as its glyph whatever it is. Never runs the hooks.
  virtual void WriteGlyph(std::uint8_t ch);
  // Not one of the six either: WriteChar for every byte of run, in order,
  // as one piece where the kind can. Never runs the hooks.
  virtual void WriteRun(std::string_view run);

  // Ends the channel's life: frees the hook list (the kinds release their
  // line). Idempotent; the destructor calls it if it has not run.
  virtual void Done();

  // --- output
  void WriteRawLine(const PString& s);    // WriteRaw's bytes, then CR LF
  void WriteCodedChar(std::uint8_t b);    // one byte through the colour-code reader
  void WriteCoded(const PString& s);      // hooks once, then every byte through the reader
  void WriteCodedLine(const PString& s);  // WriteCoded, then CR LF past the reader
  // WriteCoded of coded followed by outside, cut at 255 as one string; the
  // colour codes of outside act as in any coded text, and its other bytes go
  // out through WriteGlyph.
  void WriteCodedGlyphs(const PString& coded, const PString& outside);
  // Shows a screen file, every byte through the colour-code reader; a file that
  // cannot be read gives the line "Unable to open <name>." on the channel.
  void ShowFile(const PString& name);

  // --- input and time
  // An edit field of maxLen cells pre-filled with s (through WriteGlyph: the
  // text comes from the caller's record); returns at CR with the line in s
  // and the cursor on the field's first cell.
  void ReadLine(PString& s, std::uint8_t maxLen);
  // Lets the time pass, running the idle hooks at least once and on every tick.
  // The time is rounded up to whole ticks (one second is 19): never shorter
  // than asked, so a modem's guard time or a DTR drop gets its full length.
  // A signal caught by the program and not acted on by a hook ends it early,
  // and so does a line that is gone, for its caller to act on: no wait holds
  // an orderly end, and no pause is spent on a line that is no more.
  void Wait(double seconds);
  // The channel's line is no more (unplugged, closed, its server gone); a
  // channel without a line never loses one.
  virtual bool LineGone() { return false; }

  // --- idle hooks
  void AddIdleHook(IdleHook hook);     // at the end; the same hook may be added twice
  void RemoveIdleHook(IdleHook hook);  // every entry of it; the others keep their order
  void ClearIdleHooks();
  void RunIdleHooks();  // first to last
  std::size_t IdleHookCount() const { return idleHooks_.size(); }

  // --- fields
  std::uint8_t Attr = 0;  // the attribute last set through this channel
  std::uint8_t MaskChar = '*';
  std::uint8_t InputFlags = 0;
  std::bitset<256> AllowedChars;  // codes 32 to 255
  std::uint8_t CodeState = kCodeReadingText;

 protected:
  DoorServices& services_;

 private:
  // One byte through the colour-code reader; characters through WriteGlyph when glyphs is set.
  void CodedByte(std::uint8_t b, bool glyphs);
  // The bytes through the colour-code reader, as CodedByte of each: the
  // characters between two codes go out as one run.
  void CodedRun(std::string_view bytes);

  std::vector<IdleHook> idleHooks_;
};

}  // namespace torvik
