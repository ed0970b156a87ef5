// scripted_caller.h - the caller at the far end of the simulated line, as a
// script: reads what the verifier shows and types what a caller would.
//
// Pure: the bytes that reach the caller's terminal go in with the time; the
// keys to send come out when they are due (after a moment's thought and at a
// typing pace, both 0 unless the script says), and a wish to hang up. The
// screen is read as plain text (screen_text.h) and the caller answers each
// prompt it recognises by its text:
//   number   "Enter your telephone number: " - keeps the number offered, or
//            clears the field and types the script's next number; a number
//            the verifier refuses (the field is drawn again) is followed by
//            the next one, and when none is left the caller falls silent;
//   dialed   the "continue" prompt after "Number to be dialed: " - Enter;
//   code     the "continue" prompt after "Write this number down: > NNNN <",
//            whose code the caller has noted - Enter;
//   confirm  "Enter your verification number: " before the hang-up, and
//   verify   the same after the call-back - the script's next entry: the
//            code, a wrong one, or given digits;
//   hang-up  "Press ENTER to hang up, or ESC to abort ... " - Enter;
//   return   "Press ENTER to return to system ... " - Enter.
// At any of these the script may instead press Esc, hang up, or fall silent.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "programs/modemsim/hayes_modem.h"
#include "programs/modemsim/screen_text.h"

namespace torvik::modemsim {

enum class Moment : std::uint8_t { kNumber, kDialed, kCode, kConfirm, kHangUp, kVerify, kReturn };
inline constexpr std::size_t kMomentCount = 7;
// The moments' names in scenarios and notes, in the order above.
inline constexpr std::array<std::string_view, kMomentCount> kMomentNames = {"number",  "dialed", "code",  "confirm",
                                                                            "hang-up", "verify", "return"};

enum class Action : std::uint8_t { kAnswer, kEscape, kHangUp, kSilent };

struct CodeEntry {
  enum class Kind : std::uint8_t { kRight, kWrong, kDigits };
  Kind kind = Kind::kRight;
  std::string digits;  // kDigits
};

struct CallerScript {
  // Typed at the number prompt in turn; "" keeps the number offered. None: keep it.
  std::vector<std::string> numbers;
  // Entries at the verification prompts, in turn; the last one repeats.
  std::vector<CodeEntry> confirm{CodeEntry{}};
  std::vector<CodeEntry> verify{CodeEntry{}};
  std::array<Action, kMomentCount> at{};  // kAnswer at every moment
  Millis thinkMs = 0;                     // before answering a prompt
  Millis paceMs = 0;                      // between two keys
};

// The number field's width: a clearing run of backspaces covers it.
inline constexpr std::size_t kNumberFieldWidth = 20;

class ScriptedCaller {
 public:
  // onLine: the call is up when the caller starts.
  ScriptedCaller(CallerScript script, bool onLine);

  void Receive(std::span<const std::uint8_t> bytes, Millis now);
  // The line went dead (the board hung up): keys not yet typed are dropped.
  void LineDropped();
  // The board's call-back rang and the caller answered.
  void CalledBack();

  void Advance(Millis now);
  std::optional<Millis> NextDeadline() const;

  // Outputs, taken by the owner (who clears them).
  std::vector<std::uint8_t>& Typed() { return typed_; }
  std::vector<std::string>& Notes() { return notes_; }
  // True once when the caller has hung up.
  bool TakeHangUp();

  const std::string& NotedCode() const { return code_; }

 private:
  // Reading the number field after it is drawn: its 20 cells, the echo of
  // what was typed, then the verifier's verdict: a line end (accepted) or the
  // field drawn again (refused).
  enum class Field : std::uint8_t { kOff, kDraw, kEcho, kVerdict };
  struct Key {
    Millis at;
    int byte;  // kHangUpKey: hang up instead
  };
  static constexpr int kHangUpKey = -1;

  void TakeText(std::string_view chunk, Millis now);
  // How much of the chunk the field reading used up.
  std::size_t ReadField(std::string_view chunk, Millis now);
  void ScanPrompts(Millis now);
  void Prompt(Moment moment, Millis now);
  void TypeNumber(Millis now);
  std::string CodeToType(const CodeEntry& entry) const;
  void Type(std::string_view keys, Millis now);
  void Note(std::string text) { notes_.push_back("caller: " + std::move(text)); }

  CallerScript script_;
  ScreenText screen_;
  std::string fresh_;  // plain text of the last block
  std::string text_;   // plain text not yet scanned for prompts
  bool connected_ = true;
  bool calledBack_ = false;
  bool silent_ = false;
  bool hangUp_ = false;
  std::string code_;
  bool codeShown_ = false;  // which "continue" prompt comes next
  std::size_t numberTries_ = 0;
  std::size_t codeTries_ = 0;

  Field field_ = Field::kOff;
  std::size_t fieldCells_ = 0;
  std::string entry_;
  std::size_t echoed_ = 0;

  std::deque<Key> keys_;
  std::vector<std::uint8_t> typed_;
  std::vector<std::string> notes_;
};

}  // namespace torvik::modemsim
