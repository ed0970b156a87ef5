// key_decoder.cpp - the key decoder's state machine: sequences, UTF-8 and a lone Esc by time.
#include "platform/console/key_decoder.h"

#include "platform/console/cp437.h"
#include "support/ascii.h"

namespace torvik {
namespace {

constexpr std::uint8_t kCsiOpener = '[';
constexpr std::uint8_t kSs3Opener = 'O';

// ECMA-48 byte classes inside a control sequence.
constexpr bool IsParameterByte(std::uint8_t b) { return b >= 0x30 && b <= 0x3F; }
constexpr bool IsIntermediateByte(std::uint8_t b) { return b >= 0x20 && b <= 0x2F; }
constexpr bool IsFinalByte(std::uint8_t b) { return b >= 0x40 && b <= 0x7E; }
constexpr bool IsPrivateMarker(char c) { return c >= 0x3C && c <= 0x3F; }

// Longer parameter strings come from no key; they are kept out of memory.
constexpr std::size_t kMaxParameterBytes = 16;

constexpr char32_t kLargestCodePoint = 0x10FFFF;
constexpr char32_t kFirstSurrogate = 0xD800;
constexpr char32_t kLastSurrogate = 0xDFFF;

void Extended(std::uint8_t scan, std::string& keys) {
  keys.push_back(static_cast<char>(kExtendedKey));
  keys.push_back(static_cast<char>(scan));
}

// The scan code of a key sent as a final letter (CSI or SS3), or 0.
std::uint8_t ScanOfLetter(std::uint8_t final) {
  switch (final) {
    case 'A':
      return kScanUp;
    case 'B':
      return kScanDown;
    case 'C':
      return kScanRight;
    case 'D':
      return kScanLeft;
    case 'H':
      return kScanHome;
    case 'F':
      return kScanEnd;
    case 'P':
      return kScanF1;
    case 'Q':
      return kScanF1 + 1;
    case 'R':
      return kScanF1 + 2;
    case 'S':
      return kScanF1 + 3;
    default:
      return 0;
  }
}

// The scan code of a VT220-style key, CSI <number> ~, or 0.
std::uint8_t ScanOfNumber(int number) {
  switch (number) {
    case 1:
    case 7:
      return kScanHome;  // 7 and 8 are rxvt's
    case 2:
      return kScanInsert;
    case 3:
      return kScanDelete;
    case 4:
    case 8:
      return kScanEnd;
    case 5:
      return kScanPageUp;
    case 6:
      return kScanPageDown;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return static_cast<std::uint8_t>(kScanF1 + (number - 11));
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      return static_cast<std::uint8_t>(kScanF1 + 5 + (number - 17));
    case 23:
      return kScanF11;
    case 24:
      return kScanF12;
    default:
      return 0;
  }
}

}  // namespace

void KeyDecoder::Feed(std::string_view bytes, std::int64_t nowMs, std::string& keys) {
  for (char c : bytes) FeedByte(static_cast<std::uint8_t>(c), nowMs, keys);
}

void KeyDecoder::Expire(std::int64_t nowMs, std::string& keys) {
  if (state_ == State::Ground || nowMs < Deadline()) return;
  if (state_ == State::Escape) keys.push_back(kEscape);
  EndSequence();
}

void KeyDecoder::FeedByte(std::uint8_t byte, std::int64_t nowMs, std::string& keys) {
  // A byte after the wait is a new key, not the rest of what came before.
  Expire(nowMs, keys);
  if (state_ == State::Ground) {
    Ground(byte, nowMs, keys);
  } else {
    SequenceByte(byte, nowMs, keys);
  }
}

void KeyDecoder::Ground(std::uint8_t byte, std::int64_t nowMs, std::string& keys) {
  if (utf8Needed_ > 0 || (utf8_ && byte >= 0x80)) {
    Utf8Byte(byte, nowMs, keys);
    return;
  }
  switch (byte) {
    case kEscape:
      state_ = State::Escape;
      lastByteMs_ = nowMs;
      return;
    case kDelete:
      keys.push_back(kBackspace);
      return;
    case kNul:
      Extended(kScanCtrlAt, keys);
      return;
    default:
      keys.push_back(static_cast<char>(byte));
      return;
  }
}

void KeyDecoder::Utf8Byte(std::uint8_t byte, std::int64_t nowMs, std::string& keys) {
  if (utf8Needed_ > 0) {
    if ((byte & 0xC0) != 0x80) {
      // A broken character is dropped; the byte that broke it starts afresh.
      utf8Needed_ = 0;
      Ground(byte, nowMs, keys);
      return;
    }
    codePoint_ = (codePoint_ << 6) | (byte & 0x3F);
    if (--utf8Needed_ > 0) return;
    bool valid = codePoint_ >= utf8Minimum_ && codePoint_ <= kLargestCodePoint &&
                 !(codePoint_ >= kFirstSurrogate && codePoint_ <= kLastSurrogate);
    if (!valid) return;
    if (auto pc = Cp437ByteOfGlyph(codePoint_)) keys.push_back(static_cast<char>(*pc));
    return;
  }
  if (byte >= 0xC2 && byte <= 0xDF) {
    utf8Needed_ = 1;
    codePoint_ = byte & 0x1F;
    utf8Minimum_ = 0x80;
  } else if (byte >= 0xE0 && byte <= 0xEF) {
    utf8Needed_ = 2;
    codePoint_ = byte & 0x0F;
    utf8Minimum_ = 0x800;
  } else if (byte >= 0xF0 && byte <= 0xF4) {
    utf8Needed_ = 3;
    codePoint_ = byte & 0x07;
    utf8Minimum_ = 0x10000;
  }
  // Any other byte cannot start a character and is dropped.
}

void KeyDecoder::SequenceByte(std::uint8_t byte, std::int64_t nowMs, std::string& keys) {
  lastByteMs_ = nowMs;
  switch (state_) {
    case State::Escape:
      if (byte == kCsiOpener) {
        state_ = State::Csi;
      } else if (byte == kSs3Opener) {
        state_ = State::Ss3;
      } else {
        // Esc then another key (Alt-key on many terminals): two keys.
        keys.push_back(kEscape);
        EndSequence();
        Ground(byte, nowMs, keys);
      }
      return;
    case State::Csi:
      if (byte == kCsiOpener && parameters_.empty() && !unknown_) {
        state_ = State::LinuxFunction;  // the Linux console's F1-F5: ESC [ [ A-E
      } else if (IsParameterByte(byte)) {
        if (parameters_.size() < kMaxParameterBytes) {
          parameters_.push_back(static_cast<char>(byte));
        } else {
          unknown_ = true;
        }
      } else if (IsIntermediateByte(byte)) {
        unknown_ = true;
      } else if (IsFinalByte(byte)) {
        if (!unknown_) FinishCsi(byte, keys);
        EndSequence();
      } else {
        // Not part of a sequence: what came so far is dropped, the byte is a key.
        EndSequence();
        Ground(byte, nowMs, keys);
      }
      return;
    case State::LinuxFunction:
      if (byte >= 'A' && byte <= 'E') {
        Extended(static_cast<std::uint8_t>(kScanF1 + (byte - 'A')), keys);
        EndSequence();
      } else if (IsFinalByte(byte)) {
        EndSequence();
      } else {
        EndSequence();
        Ground(byte, nowMs, keys);
      }
      return;
    case State::Ss3:
      if (IsParameterByte(byte)) {
        return;  // modifier digits of old xterms: the key is the same
      }
      if (IsFinalByte(byte)) {
        if (byte == 'M') {
          keys.push_back(kCarriageReturn);  // keypad Enter
        } else if (std::uint8_t scan = ScanOfLetter(byte); scan != 0) {
          Extended(scan, keys);
        }
        EndSequence();
        return;
      }
      EndSequence();
      Ground(byte, nowMs, keys);
      return;
    case State::Ground:
      return;
  }
}

void KeyDecoder::FinishCsi(std::uint8_t final, std::string& keys) const {
  if (!parameters_.empty() && IsPrivateMarker(parameters_.front())) return;
  if (final == 'Z') {
    Extended(kScanShiftTab, keys);
    return;
  }
  if (final == '~') {
    int number = 0;
    bool digits = false;
    for (char c : parameters_) {
      if (c == ';') break;
      if (c < '0' || c > '9') return;
      number = number * 10 + (c - '0');
      digits = true;
      if (number > 99) return;
    }
    if (!digits) return;
    if (std::uint8_t scan = ScanOfNumber(number); scan != 0) Extended(scan, keys);
    return;
  }
  // Letters carry no number of their own; what parameters there are are modifiers.
  if (std::uint8_t scan = ScanOfLetter(final); scan != 0) Extended(scan, keys);
}

void KeyDecoder::EndSequence() {
  state_ = State::Ground;
  parameters_.clear();
  unknown_ = false;
}

}  // namespace torvik
