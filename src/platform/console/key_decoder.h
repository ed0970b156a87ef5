// key_decoder.h - turns the bytes a terminal sends for typed keys into the
// key bytes a PC keyboard gives.
//
// A key with a character code gives that code; a cursor or function key gives
// 0 and then its PC scan code (left arrow: 0, 0x4B). The CSI and SS3 sequences
// of xterm, VT220, rxvt and the Linux console are understood; a sequence that
// is not is dropped whole, never passed on as keys. Esc alone is told apart
// from the start of a sequence by time: when no further byte has come within
// kEscapeWaitMilliseconds, it is the key 27. The caller gives the time of
// every call, so the decoder itself never reads a clock and never waits.
//
// The local keyboard's DEL (0x7F) is the PC's Backspace (8); Enter arrives as
// CR (13); Ctrl-@ (a NUL) gives the PC's 0, 3. On a UTF-8 terminal a typed
// character becomes its code-page-437 byte (0x80-0xFF) where there is one and
// is dropped otherwise; on any other terminal bytes above 0x7F pass unchanged.
// Pure; no I/O.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace torvik {

inline constexpr std::int64_t kEscapeWaitMilliseconds = 50;

// The first byte of a key without a character code.
inline constexpr std::uint8_t kExtendedKey = 0;

// PC scan codes of the keys without a character code.
inline constexpr std::uint8_t kScanCtrlAt = 0x03;
inline constexpr std::uint8_t kScanShiftTab = 0x0F;
inline constexpr std::uint8_t kScanF1 = 0x3B;  // F1-F10 are 0x3B-0x44
inline constexpr std::uint8_t kScanF10 = 0x44;
inline constexpr std::uint8_t kScanHome = 0x47;
inline constexpr std::uint8_t kScanUp = 0x48;
inline constexpr std::uint8_t kScanPageUp = 0x49;
inline constexpr std::uint8_t kScanLeft = 0x4B;
inline constexpr std::uint8_t kScanRight = 0x4D;
inline constexpr std::uint8_t kScanEnd = 0x4F;
inline constexpr std::uint8_t kScanDown = 0x50;
inline constexpr std::uint8_t kScanPageDown = 0x51;
inline constexpr std::uint8_t kScanInsert = 0x52;
inline constexpr std::uint8_t kScanDelete = 0x53;
inline constexpr std::uint8_t kScanF11 = 0x85;
inline constexpr std::uint8_t kScanF12 = 0x86;

class KeyDecoder {
 public:
  explicit KeyDecoder(bool utf8) : utf8_(utf8) {}

  // Decodes bytes that arrived at nowMs; the PC key bytes are appended to keys.
  void Feed(std::string_view bytes, std::int64_t nowMs, std::string& keys);
  // Settles what has waited long enough: a lone Esc becomes the key 27, an
  // unfinished sequence is dropped.
  void Expire(std::int64_t nowMs, std::string& keys);
  // Whether bytes are held back for the rest of a sequence, and until when.
  bool Waiting() const { return state_ != State::Ground; }
  std::int64_t Deadline() const { return lastByteMs_ + kEscapeWaitMilliseconds; }

 private:
  enum class State { Ground, Escape, Csi, LinuxFunction, Ss3 };

  void FeedByte(std::uint8_t byte, std::int64_t nowMs, std::string& keys);
  void Ground(std::uint8_t byte, std::int64_t nowMs, std::string& keys);
  void Utf8Byte(std::uint8_t byte, std::int64_t nowMs, std::string& keys);
  void SequenceByte(std::uint8_t byte, std::int64_t nowMs, std::string& keys);
  void FinishCsi(std::uint8_t final, std::string& keys) const;
  void EndSequence();

  bool utf8_;
  State state_ = State::Ground;
  std::int64_t lastByteMs_ = 0;
  std::string parameters_;
  bool unknown_ = false;
  int utf8Needed_ = 0;
  char32_t codePoint_ = 0;
  char32_t utf8Minimum_ = 0;
};

}  // namespace torvik
