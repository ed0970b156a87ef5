// scripted_caller.cpp - the scripted caller: prompts read off the screen,
// answers typed back.
#include "programs/modemsim/scripted_caller.h"

#include <algorithm>
#include <utility>

#include "support/ascii.h"
#include "support/escaped_text.h"
#include "support/pstring.h"

namespace torvik::modemsim {
namespace {

// The verifier's own texts that the caller reacts to.
constexpr std::string_view kNumberPrompt = "Enter your telephone number: ";
constexpr std::string_view kNumberShown = "Number to be dialed: ";
constexpr std::string_view kCodeShown = "Write this number down: > ";
constexpr std::string_view kCodeShownEnd = " <";
constexpr std::string_view kContinuePrompt = "Press ENTER to continue, or ESC to abort ... ";
constexpr std::string_view kCodePrompt = "Enter your verification number: ";
constexpr std::string_view kHangUpPrompt = "Press ENTER to hang up, or ESC to abort ... ";
constexpr std::string_view kReturnPrompt = "Press ENTER to return to system ... ";
constexpr std::string_view kMarkers[] = {kNumberPrompt, kNumberShown,  kCodeShown,   kContinuePrompt,
                                         kCodePrompt,   kHangUpPrompt, kReturnPrompt};

// What may follow the code's opening before its close is given up on.
constexpr std::size_t kLongestCodeText = 64;

std::string_view MomentName(Moment moment) { return kMomentNames[static_cast<std::size_t>(moment)]; }

}  // namespace

// Empty code lists get one default entry, the right code, because Prompt indexes with size() - 1,
// which would wrap on an empty list.
ScriptedCaller::ScriptedCaller(CallerScript script, bool onLine) : script_(std::move(script)), connected_(onLine) {
  if (script_.confirm.empty()) script_.confirm.push_back({});
  if (script_.verify.empty()) script_.verify.push_back({});
}

bool ScriptedCaller::TakeHangUp() {
  const bool wanted = hangUp_;
  hangUp_ = false;
  return wanted;
}

void ScriptedCaller::Receive(std::span<const std::uint8_t> bytes, Millis now) {
  if (!connected_) return;
  fresh_.clear();
  screen_.Feed(bytes, fresh_);
  TakeText(fresh_, now);
}

// Screen text goes to one of two readers, and control switches between them as often as one block
// needs. ReadField takes the characters while a number field is being followed; otherwise the text
// joins what ScanPrompts kept back, so a prompt split between blocks is still found.
void ScriptedCaller::TakeText(std::string_view chunk, Millis now) {
  std::string pending(chunk);
  while (!pending.empty()) {
    if (field_ != Field::kOff) {
      pending.erase(0, ReadField(pending, now));
      continue;
    }
    text_ += pending;
    pending.clear();
    ScanPrompts(now);
    if (field_ != Field::kOff) pending = std::exchange(text_, {});  // what follows the prompt is the field
  }
}

// Follows the field through drawing, echo and verdict, one character at a time, with its progress
// in members so that a block may end anywhere. It returns early only once the field is off, and
// the rest of the chunk then goes to the prompt scan.
std::size_t ScriptedCaller::ReadField(std::string_view chunk, Millis now) {
  for (std::size_t i = 0; i < chunk.size(); ++i) {
    const char c = chunk[i];
    switch (field_) {
      case Field::kOff:
        return i;
      case Field::kDraw:
        // The field is drawn as its text filled with blanks to all its cells.
        if (c != kBackspace && ++fieldCells_ == kNumberFieldWidth) {
          field_ = entry_.empty() ? Field::kVerdict : Field::kEcho;
        }
        break;
      case Field::kEcho:
        // Clearing shows only backspaces and blanks, and what was typed
        // starts with neither, so its echo is the entry's characters in turn.
        if (c == entry_[echoed_] && ++echoed_ == entry_.size()) field_ = Field::kVerdict;
        break;
      case Field::kVerdict:
        if (c == kBackspace) break;  // the cursor going back to the field's start
        if (c == kCarriageReturn || c == kLineFeed) {
          field_ = Field::kOff;
          return i + 1;
        }
        // Anything else is the field drawn again: the number was refused.
        Note("sees the number refused");
        field_ = Field::kDraw;
        // This character is already the first of the 20 redrawn cells. TypeNumber comes last
        // because it may turn the field off when no number is left.
        fieldCells_ = 1;
        TypeNumber(now);
        break;
    }
  }
  return chunk.size();
}

void ScriptedCaller::ScanPrompts(Millis now) {
  for (;;) {
    std::size_t first = std::string::npos;
    std::string_view marker;
    for (std::string_view m : kMarkers) {
      const std::size_t at = text_.find(m);
      // The earliest marker wins, so prompts are answered in screen order; a marker not found
      // gives npos, which is never below first.
      if (at < first) {
        first = at;
        marker = m;
      }
    }
    if (first == std::string::npos) {
      // Only the start of a marker can be left to complete.
      std::size_t keep = 0;
      // The longest marker has 45 characters, so at most 44 are kept: a whole marker would have
      // been found above.
      for (std::string_view m : kMarkers) keep = std::max(keep, m.size() - 1);
      if (text_.size() > keep) text_.erase(0, text_.size() - keep);
      return;
    }
    const std::size_t end = first + marker.size();
    if (marker == kCodeShown) {
      const std::size_t close = text_.find(kCodeShownEnd, end);
      if (close == std::string::npos) {
        text_.erase(0, first);
        // The opening has 26 characters, so once more than 90 are held without a close it is
        // dropped, and later scans stop waiting for it.
        if (text_.size() > marker.size() + kLongestCodeText) text_.erase(0, marker.size());
        return;
      }
      code_ = TrimChar(PString(std::string_view(text_).substr(end, close - end)), ' ').str();
      codeShown_ = true;
      Note("notes the code " + EscapeText(code_));
      text_.erase(0, close + kCodeShownEnd.size());
      continue;
    }
    text_.erase(0, end);
    if (marker == kNumberShown) {
      codeShown_ = false;
    } else if (marker == kNumberPrompt) {
      Prompt(Moment::kNumber, now);
      if (field_ != Field::kOff) return;
    } else if (marker == kContinuePrompt) {
      // The two continue prompts read alike; whether a number or a code was shown last tells them
      // apart.
      Prompt(codeShown_ ? Moment::kCode : Moment::kDialed, now);
    } else if (marker == kCodePrompt) {
      Prompt(calledBack_ ? Moment::kVerify : Moment::kConfirm, now);
    } else if (marker == kHangUpPrompt) {
      Prompt(Moment::kHangUp, now);
    } else {
      Prompt(Moment::kReturn, now);
    }
  }
}

// Carries out the script's action for this moment. Only kAnswer gets past the first switch, so Esc
// at the number prompt leaves the field unread. Neither this nor a call-back clears silent_, so a
// caller gone silent answers no later prompt.
void ScriptedCaller::Prompt(Moment moment, Millis now) {
  if (silent_) return;
  const std::string where = "at the " + std::string(MomentName(moment)) + " prompt";
  switch (script_.at[static_cast<std::size_t>(moment)]) {
    case Action::kEscape:
      Note("presses Esc " + where);
      Type(std::string(1, kEscape), now);
      return;
    case Action::kHangUp:
      Note("hangs up " + where);
      // Queued no earlier than the last waiting key, so keys typed before still go first and the
      // queue stays in time order. Silence starts at once, though the hang-up itself waits for
      // Advance.
      keys_.push_back({std::max(now + script_.thinkMs, keys_.empty() ? now : keys_.back().at), kHangUpKey});
      silent_ = true;
      return;
    case Action::kSilent:
      Note("falls silent " + where);
      silent_ = true;
      return;
    case Action::kAnswer:
      break;
  }
  switch (moment) {
    case Moment::kNumber:
      field_ = Field::kDraw;
      fieldCells_ = 0;
      TypeNumber(now);
      return;
    case Moment::kConfirm:
    case Moment::kVerify: {
      const std::vector<CodeEntry>& entries = calledBack_ ? script_.verify : script_.confirm;
      const CodeEntry& entry = entries[std::min(codeTries_, entries.size() - 1)];
      ++codeTries_;
      const std::string keys = CodeToType(entry);
      const char* how = entry.kind == CodeEntry::Kind::kRight   ? "the code "
                        : entry.kind == CodeEntry::Kind::kWrong ? "a wrong code "
                                                                : "";
      Note("types " + std::string(how) + EscapeText(keys) + " " + where);
      Type(keys + kCarriageReturn, now);
      return;
    }
    default:
      Type(std::string(1, kCarriageReturn), now);
      return;
  }
}

void ScriptedCaller::TypeNumber(Millis now) {
  // An empty list counts as one try, which keeps the number offered; a refusal after that finds
  // none left.
  const std::size_t entries = std::max<std::size_t>(script_.numbers.size(), 1);
  if (numberTries_ >= entries) {
    Note("has no other number to give and falls silent");
    silent_ = true;
    field_ = Field::kOff;
    return;
  }
  entry_ = script_.numbers.empty() ? std::string() : script_.numbers[numberTries_];
  ++numberTries_;
  echoed_ = 0;
  if (entry_.empty()) {
    Note("keeps the number offered");
    Type(std::string(1, kCarriageReturn), now);
  } else {
    Note("types the number " + EscapeText(entry_));
    Type(std::string(kNumberFieldWidth, kBackspace) + entry_ + kCarriageReturn, now);
  }
}

std::string ScriptedCaller::CodeToType(const CodeEntry& entry) const {
  switch (entry.kind) {
    case CodeEntry::Kind::kRight:
      return code_;
    case CodeEntry::Kind::kWrong: {
      // The code with its last digit changed; some digits when none was seen.
      if (code_.empty()) return "0000";
      std::string wrong = code_;
      const char last = wrong.back();
      // 1234 becomes 1235 and 1239 becomes 1230; a last character that is no digit becomes 0.
      wrong.back() = last >= '0' && last < '9' ? static_cast<char>(last + 1) : '0';
      return wrong;
    }
    case CodeEntry::Kind::kDigits:
      return entry.digits;
  }
  return {};
}

void ScriptedCaller::Type(std::string_view keys, Millis now) {
  // Starts after the thinking time, or one pace after the last waiting key if that is later. With
  // thinkMs 500 and paceMs 100, two keys typed at 1000 are due at 1500 and 1600; more keys at 1050
  // start at 1700, not 1550.
  Millis at = std::max(now + script_.thinkMs, keys_.empty() ? now : keys_.back().at + script_.paceMs);
  for (char key : keys) {
    // The cast keeps a character of 0xFF at 255, apart from kHangUpKey.
    keys_.push_back({at, static_cast<std::uint8_t>(key)});
    at += script_.paceMs;
  }
}

// The noted code is kept, since it may be asked for after the call-back; so is the count of
// numbers tried.
void ScriptedCaller::LineDropped() {
  if (!connected_) return;
  connected_ = false;
  keys_.clear();
  field_ = Field::kOff;
  text_.clear();
  Note("hears the line go dead");
}

void ScriptedCaller::CalledBack() {
  connected_ = true;
  calledBack_ = true;
  // The verify list is read from its first entry, however many confirm entries were used.
  codeTries_ = 0;
  text_.clear();
  Note("answers the call-back");
}

// Moves the keys that are due to typed_, oldest first. A hang-up ends the call and drops the keys
// behind it, and TakeHangUp then reports it.
void ScriptedCaller::Advance(Millis now) {
  while (!keys_.empty() && keys_.front().at <= now) {
    const Key key = keys_.front();
    keys_.pop_front();
    if (key.byte == kHangUpKey) {
      hangUp_ = true;
      connected_ = false;
      keys_.clear();
      return;
    }
    if (connected_) typed_.push_back(static_cast<std::uint8_t>(key.byte));
  }
}

std::optional<Millis> ScriptedCaller::NextDeadline() const {
  if (keys_.empty()) return std::nullopt;
  return keys_.front().at;
}

}  // namespace torvik::modemsim
