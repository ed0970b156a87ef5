// hayes_modem.cpp - the simulated modem's command interpreter, dialing and
// escape, on bytes and time.
#include "programs/modemsim/hayes_modem.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "support/escaped_text.h"
#include "support/outside_text.h"
#include "support/pstring.h"

namespace torvik::modemsim {
namespace {

// S-registers that the modem acts on, and their factory values.
constexpr unsigned kEscapeRegister = 2;     // the escape character, '+'
constexpr unsigned kCrRegister = 3;         // ends a command line and a result
constexpr unsigned kLfRegister = 4;         // follows CR in a verbose result
constexpr unsigned kBackspaceRegister = 5;  // edits the command line
constexpr unsigned kGuardRegister = 12;     // escape guard time in fiftieths of a second
// Pairs of register number and value. The code below acts on registers 2 to 5 and 12; 6 to 11 are
// there for Sn? to report.
constexpr std::uint8_t kFactoryRegisters[][2] = {{2, 43}, {3, 13}, {4, 10},  {5, 8},   {6, 2},  {7, 50},
                                                 {8, 2},  {9, 6},  {10, 14}, {11, 95}, {12, 50}};
// The factory S12 of 50 gives 50 * 20 = 1000 ms of guard time.
constexpr Millis kGuardUnitMs = 20;
// An escape character above 127 switches the escape off, as on a Hayes modem.
constexpr std::uint8_t kHighestEscape = 127;

// Result codes: the verbose word and the number of V0.
struct CodeText {
  const char* word;
  int number;
};
// Say() indexes this table by the Code enumerator, so the order here must follow that enum. The
// index is not the V0 number: NO DIALTONE stands at index 5 but is sent as 6.
constexpr CodeText kCodes[] = {{"OK", 0},    {"CONNECT", 1},     {"RING", 2}, {"NO CARRIER", 3},
                               {"ERROR", 4}, {"NO DIALTONE", 6}, {"BUSY", 7}, {"NO ANSWER", 8}};

// A command's number: the digits from `at`, or `fallback` when there are
// none; nothing when it does not fit a register (0-255).
std::optional<unsigned> CommandNumber(std::string_view line, std::size_t& at, unsigned fallback) {
  if (at >= line.size() || !std::isdigit(static_cast<unsigned char>(line[at]))) return fallback;
  unsigned value = 0;
  while (at < line.size() && std::isdigit(static_cast<unsigned char>(line[at]))) {
    value = value * 10 + static_cast<unsigned>(line[at++] - '0');
    // Tested after each digit, so a long run of digits cannot overflow: value is at most 255
    // before a digit and 2559 after it. "256" reaches 25 * 10 + 6 and is refused.
    if (value > 255) return std::nullopt;
  }
  return value;
}

}  // namespace

ModemSettings::ModemSettings() {
  for (const auto& [index, value] : kFactoryRegisters) registers[index] = value;
}

HayesModem::HayesModem(std::vector<DialAnswer> plan, std::uint32_t dteRate, bool startConnected, Millis now,
                       const ModemSettings& profile)
    : plan_(std::move(plan)), dteRate_(dteRate), profile_(profile), settings_(profile) {
  // Dial() takes plan_.size() - 1 as its last index, which would wrap round on an empty plan.
  if (plan_.empty()) plan_.push_back(DialAnswer{});
  if (startConnected) {
    state_ = State::kOnline;
    rateText_ = std::to_string(dteRate_);
    // The silence that the first escape character needs is counted from here.
    lastDataAt_ = now;
  }
}

// Runs the commands on a throwaway modem that starts from `from`, and takes over its settings only
// if the whole line ended in OK. The text carries no leading AT: "E0V1" works, while "DT5" gives
// nothing, because a dial ends the line without that OK. Letters are upper-cased here since
// Execute() matches capitals only and the typed path does this in CommandByte().
std::optional<ModemSettings> HayesModem::ProfileOf(std::string_view commands, const ModemSettings& from) {
  HayesModem modem({}, 0, false, 0, from);
  std::string line;
  for (char c : commands) line.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
  if (!modem.Execute(line, 0) || modem.state_ != State::kCommand) return std::nullopt;
  return modem.settings_;
}

// Worked out at each call, so a new S12 takes effect at once, even for an escape already under
// way.
Millis HayesModem::GuardMs() const { return Millis{Register(kGuardRegister)} * kGuardUnitMs; }

std::string HayesModem::ConnectText() const { return answer_.rate.empty() ? std::to_string(dteRate_) : answer_.rate; }

// Does not look at the quiet or verbose switches, so answers to ATI and Sn? come out even after Q1
// or V0.
void HayesModem::SayLine(std::string_view text) {
  const char cr = static_cast<char>(Register(kCrRegister));
  const char lf = static_cast<char>(Register(kLfRegister));
  toDte_.push_back(static_cast<std::uint8_t>(cr));
  toDte_.push_back(static_cast<std::uint8_t>(lf));
  toDte_.insert(toDte_.end(), text.begin(), text.end());
  toDte_.push_back(static_cast<std::uint8_t>(cr));
  toDte_.push_back(static_cast<std::uint8_t>(lf));
}

// With a rate of 2400, CONNECT goes out as CR LF "CONNECT 2400" CR LF when verbose, but under V0
// as "1" and a CR alone: the short form has neither rate nor line feed.
void HayesModem::Say(Code code, std::string_view rate) {
  if (settings_.quiet) return;
  const CodeText& text = kCodes[static_cast<std::size_t>(code)];
  if (settings_.verbose) {
    std::string word = text.word;
    if (!rate.empty()) word += " " + std::string(rate);
    SayLine(word);
  } else {
    const std::string number = std::to_string(text.number);
    toDte_.insert(toDte_.end(), number.begin(), number.end());
    toDte_.push_back(Register(kCrRegister));
  }
}

void HayesModem::FromDte(std::span<const std::uint8_t> bytes, Millis now) {
  // Byte by byte, because one byte can change the state that the next one of the same span must be
  // read in: after the CR of a command that goes online, the rest is data.
  for (std::uint8_t byte : bytes) {
    // Read late, a byte after the guard time finds the escape already taken.
    TakeEscape(now);
    switch (state_) {
      case State::kOnline:
        OnlineByte(byte, now);
        break;
      case State::kDialing:
        // Any key abandons a dial; the key itself is taken by nothing.
        AbandonDial("abandoned by a key from the DTE");
        // AbandonDial() leaves the DTE uninformed, so the result is said here. The state is now
        // command, and the rest of the span is read as command bytes.
        Say(Code::kNoCarrier);
        break;
      case State::kCommand:
      case State::kOnlineCommand:
        CommandByte(byte, now);
        break;
    }
  }
}

// Each byte goes to the far end, the escape characters too, since they may turn out to be plain
// data. With a guard of 1000 ms and the last data at 0, '+' at 1000, 1100 and 1200 brings the
// count to 3, and TakeEscape() acts from 2200 on.
void HayesModem::OnlineByte(std::uint8_t byte, Millis now) {
  toFarEnd_.push_back(byte);
  const std::uint8_t escape = Register(kEscapeRegister);
  const Millis guard = GuardMs();
  // The escape is the third of three escape characters, the first after a
  // guard time of silence, each within a guard time of the one before.
  const bool escapeStep =
      escape <= kHighestEscape && byte == escape &&
      (escapeCount_ == 0 ? now - lastDataAt_ >= guard : escapeCount_ < 3 && now - lastEscapeAt_ <= guard);
  if (escapeStep) {
    ++escapeCount_;
    lastEscapeAt_ = now;
  } else {
    // A fourth escape character also lands here and cancels the escape. One that comes too late
    // after the one before sets the count to 0 and is not taken as a new first.
    escapeCount_ = 0;
  }
  lastDataAt_ = now;
}

void HayesModem::CommandByte(std::uint8_t byte, Millis now) {
  // The echo comes before the byte is acted on, in the case it was typed, so the CR that ends ATE0
  // is still echoed.
  if (settings_.echo) toDte_.push_back(byte);
  const char c = static_cast<char>(std::toupper(byte));
  // Finds the "AT" before a line is collected. A second A keeps the kA state, so "AAT" still
  // starts a command.
  switch (prefix_) {
    case Prefix::kNone:
      if (c == 'A') prefix_ = Prefix::kA;
      break;
    case Prefix::kA:
      if (c == 'T') {
        prefix_ = Prefix::kLine;
        line_.clear();
        lineOverflow_ = false;
      } else if (c == '/') {
        prefix_ = Prefix::kNone;
        // A/ runs at the slash without waiting for a CR. lastLine_ is left alone, so it can be
        // repeated again; before any line has been run it is empty and gives just OK.
        Execute(lastLine_, now);
      } else if (c != 'A') {
        prefix_ = Prefix::kNone;
      }
      break;
    case Prefix::kLine:
      // The CR and backspace tests must come before the control byte test, which would otherwise
      // swallow both, as their factory values 13 and 8 are control bytes.
      if (byte == Register(kCrRegister)) {
        prefix_ = Prefix::kNone;
        if (lineOverflow_) {
          // lastLine_ keeps the last line that fitted, so A/ never repeats a truncated one.
          Say(Code::kError);
        } else {
          lastLine_ = line_;
          Execute(line_, now);
        }
      } else if (byte == Register(kBackspaceRegister)) {
        if (line_.empty()) {
          prefix_ = Prefix::kA;  // the backspace took the T
        } else {
          line_.pop_back();
        }
      } else if (IsControlByte(byte)) {
        // Line feeds and other controls are not part of a command.
      } else if (line_.size() < kMaxCommandLine) {
        line_.push_back(c);
      } else {
        // Backspaces do not clear this; only the next AT does. The characters beyond the limit are
        // lost, so the line must not run even if it is shortened afterwards.
        lineOverflow_ = true;
      }
      break;
  }
}

// The AT commands, each a handler found by its letter in a table (and the &
// commands by the letter after the &). A handler reads what follows its
// letter and says whether the line goes on, is refused (ERROR), or has ended
// with a result the handler said.
struct HayesCommands {
  enum class Step : std::uint8_t { kNext, kRefused, kDone };
  struct Line {
    std::string_view text;
    // A handler must move this past all that it takes, because Execute() reads the next command
    // letter from here.
    std::size_t at;  // just past the command's letter
    Millis now;
  };
  using Handler = Step (*)(HayesModem& modem, Line& line);
  struct Entry {
    char letter;
    Handler handler;
  };

  static Step Run(std::span<const Entry> table, char letter, HayesModem& modem, Line& line) {
    for (const Entry& entry : table) {
      if (entry.letter == letter) return entry.handler(modem, line);
    }
    return Step::kRefused;
  }
  // The command's number: its digits, or 0 without any; nothing above `highest`.
  static std::optional<unsigned> Number(Line& line, unsigned highest) {
    const std::optional<unsigned> n = CommandNumber(line.text, line.at, 0);
    if (n && *n > highest) return std::nullopt;
    return n;
  }
  // E, V, Q: the switch off (0) or on (1).
  static Step Switch(Line& line, bool& setting) {
    // A bare letter counts as 0, so ATE switches the echo off just as ATE0 does; 2 and above are
    // refused.
    const std::optional<unsigned> n = Number(line, 1);
    if (!n) return Step::kRefused;
    setting = *n == 1;
    return Step::kNext;
  }
  // Commands that are taken and do nothing here: speaker, dial method, result set.
  static Step Ignored(HayesModem&, Line& line) { return Number(line, 255) ? Step::kNext : Step::kRefused; }

  static Step Dial(HayesModem& modem, Line& line);
  static Step Echo(HayesModem& modem, Line& line) { return Switch(line, modem.settings_.echo); }
  static Step Verbose(HayesModem& modem, Line& line) { return Switch(line, modem.settings_.verbose); }
  static Step Quiet(HayesModem& modem, Line& line) { return Switch(line, modem.settings_.quiet); }
  static Step HangUp(HayesModem& modem, Line& line);
  static Step Reset(HayesModem& modem, Line& line);
  static Step Online(HayesModem& modem, Line& line);
  static Step Answer(HayesModem& modem, Line& line);
  static Step Identify(HayesModem& modem, Line& line);
  static Step Register(HayesModem& modem, Line& line);
  static Step Ampersand(HayesModem& modem, Line& line);
  static Step CarrierDetectMode(HayesModem& modem, Line& line);
  static Step DtrMode(HayesModem& modem, Line& line);
  static Step FactorySettings(HayesModem& modem, Line& line);
};

namespace {

using Step = HayesCommands::Step;
using C = HayesCommands;

// Letters are capitals because the line was upper-cased before, and a letter without an entry
// gives ERROR. T and P count as commands only outside a dial: in "DT555" Dial takes the rest of
// the line, T included.
constexpr HayesCommands::Entry kCommands[] = {
    {'D', C::Dial},      {'E', C::Echo},    {'V', C::Verbose}, {'Q', C::Quiet},    {'H', C::HangUp},
    {'Z', C::Reset},     {'O', C::Online},  {'A', C::Answer},  {'I', C::Identify}, {'S', C::Register},
    {'&', C::Ampersand}, {'B', C::Ignored}, {'L', C::Ignored}, {'M', C::Ignored},  {'N', C::Ignored},
    {'P', C::Ignored},   {'T', C::Ignored}, {'W', C::Ignored}, {'X', C::Ignored},  {'Y', C::Ignored},
};
constexpr HayesCommands::Entry kAmpersandCommands[] = {
    {'C', C::CarrierDetectMode}, {'D', C::DtrMode}, {'F', C::FactorySettings}, {'B', C::Ignored}, {'K', C::Ignored},
    {'Q', C::Ignored},           {'S', C::Ignored}, {'V', C::Ignored},         {'W', C::Ignored}, {'Y', C::Ignored},
};

}  // namespace

// Ends the line without an OK even when the dial starts, since its result is said later by
// Advance(). Dial() refuses while the modem is connected.
Step HayesCommands::Dial(HayesModem& modem, Line& line) {
  // The rest of the line is the dial string.
  if (!modem.Dial(line.text.substr(line.at), line.now)) modem.Say(HayesModem::Code::kError);
  return Step::kDone;
}

Step HayesCommands::HangUp(HayesModem& modem, Line& line) {
  const std::optional<unsigned> n = Number(line, 1);
  if (!n) return Step::kRefused;
  // H1 is accepted but changes nothing. HangUp() says nothing to the DTE; the OK comes from
  // Execute() when the line ends.
  if (*n == 0) modem.HangUp("hung up by ATH");
  return Step::kNext;
}

// Z0 and Z1 do the same. The rest of the line still runs, on top of the profile: "ZE0" restores it
// and then switches the echo off.
Step HayesCommands::Reset(HayesModem& modem, Line& line) {
  if (!Number(line, 1)) return Step::kRefused;
  modem.Reset(line.now);
  return Step::kNext;
}

Step HayesCommands::Online(HayesModem& modem, Line& line) {
  if (!Number(line, 1)) return Step::kRefused;
  if (modem.state_ != HayesModem::State::kOnlineCommand) {
    modem.Say(HayesModem::Code::kNoCarrier);
    return Step::kDone;
  }
  modem.state_ = HayesModem::State::kOnline;
  // Going back online starts the guard time's silence afresh; the escape count was already cleared
  // on the way into online command state.
  modem.lastDataAt_ = line.now;
  modem.Say(HayesModem::Code::kConnect, modem.rateText_);
  return Step::kDone;
}

Step HayesCommands::Answer(HayesModem& modem, Line&) {
  // No call is ringing: the modem waits for a carrier that never comes.
  modem.Say(HayesModem::Code::kNoCarrier);
  return Step::kDone;
}

Step HayesCommands::Identify(HayesModem& modem, Line& line) {
  const std::optional<unsigned> n = Number(line, 9);
  if (!n) return Step::kRefused;
  modem.SayLine(*n == 0 ? "modemsim" : "TORVIK simulated Hayes modem");
  return Step::kNext;
}

// Sn=v sets register n, Sn? says it in three digits.
Step HayesCommands::Register(HayesModem& modem, Line& line) {
  // 256 marks a missing register number, as no parsed number can be that high. Without it "S=5"
  // would set register 0. A number with nothing after it is refused too.
  const std::optional<unsigned> n = CommandNumber(line.text, line.at, 256);
  if (!n || *n > 255 || line.at >= line.text.size()) return Step::kRefused;
  const unsigned reg = *n;
  if (line.text[line.at] == '=') {
    ++line.at;
    // Without digits after the '=' the register is set to 0.
    const std::optional<unsigned> value = CommandNumber(line.text, line.at, 0);
    if (!value) return Step::kRefused;
    modem.settings_.registers[reg] = static_cast<std::uint8_t>(*value);
    return Step::kNext;
  }
  if (line.text[line.at] == '?') {
    ++line.at;
    // Room for three digits and the closing NUL; a register of 13 is reported as "013".
    char value[4];
    std::snprintf(value, sizeof value, "%03u", static_cast<unsigned>(modem.Register(reg)));
    modem.SayLine(value);
    return Step::kNext;
  }
  return Step::kRefused;
}

Step HayesCommands::Ampersand(HayesModem& modem, Line& line) {
  // An & at the end of the line becomes a NUL, which has no entry in the table and is therefore
  // refused.
  const char letter = line.at < line.text.size() ? line.text[line.at++] : '\0';
  return Run(kAmpersandCommands, letter, modem, line);
}

Step HayesCommands::CarrierDetectMode(HayesModem& modem, Line& line) {
  const std::optional<unsigned> n = Number(line, 1);
  if (!n) return Step::kRefused;
  modem.settings_.dcdMode = static_cast<std::uint8_t>(*n);
  return Step::kNext;
}

Step HayesCommands::DtrMode(HayesModem& modem, Line& line) {
  // The upper limit matches the cases that SetDtr() tells apart; a new mode needs a change in both
  // places.
  const std::optional<unsigned> n = Number(line, 3);
  if (!n) return Step::kRefused;
  modem.settings_.dtrMode = static_cast<std::uint8_t>(*n);
  return Step::kNext;
}

Step HayesCommands::FactorySettings(HayesModem& modem, Line& line) {
  if (!Number(line, 0)) return Step::kRefused;
  // Back to the factory values, not to the profile that Z restores. Unlike Z, this leaves the call
  // and profile_ as they are.
  modem.settings_ = ModemSettings{};
  return Step::kNext;
}

// Runs the commands from left to right, each taking effect at once: "E0J" switches the echo off
// before the J gives ERROR. The result is said with the new settings, so V0 answers "0" and Q1
// nothing. Returns true only when OK was said here; a handler that ends the line has already dealt
// with its result.
bool HayesModem::Execute(std::string_view text, Millis now) {
  HayesCommands::Line line{text, 0, now};
  while (line.at < text.size()) {
    const char letter = text[line.at++];
    if (letter == ' ') continue;
    switch (HayesCommands::Run(kCommands, letter, *this, line)) {
      case Step::kNext:
        break;
      case Step::kRefused:
        Say(Code::kError);
        return false;
      case Step::kDone:
        return false;
    }
  }
  Say(Code::kOk);
  return true;
}

bool HayesModem::Dial(std::string_view dialString, Millis now) {
  if (Connected()) return false;
  const std::string number = TrimChar(PString(dialString), ' ').str();
  // A dial string ending in ";" returns to command state after dialing.
  if (!number.empty() && number.back() == ';') {
    // Such a dial uses up no answer of the plan and leaves the state alone.
    Say(Code::kOk);
    return true;
  }
  // The last answer serves all further dials: with two in the plan, dials 1, 2 and 3 take entries
  // 0, 1 and 1. Counting up afterwards makes dials_ the number, from 1, that the notes show.
  answer_ = plan_[std::min<std::size_t>(dials_, plan_.size() - 1)];
  ++dials_;
  dialLine_ = "ATD" + number;
  state_ = State::kDialing;
  schedule_.clear();
  const Millis after = answer_.afterMs;
  const std::size_t chatter = answer_.chatter.size();
  for (std::size_t i = 0; i < chatter; ++i) {
    // Spreads the chatter evenly before the result: with afterMs 3000 and two items they fall at
    // 1000 and 2000, and the result at 3000.
    schedule_.push_back({now + after * static_cast<Millis>(i + 1) / static_cast<Millis>(chatter + 1),
                         Scheduled::Kind::kChatter, answer_.chatter[i]});
  }
  using Result = DialAnswer::Result;
  const Result result = answer_.result;
  if (result == Result::kConnect || result == Result::kCarrierOnly || result == Result::kNoCarrier ||
      result == Result::kNoAnswer || result == Result::kSilent) {
    // The far end's telephone rings while the line is being set up.
    schedule_.push_back({now + after / 2, Scheduled::Kind::kRinging});
  }
  // A silent dial has no result, so the modem stays in the dialing state until a key or a hang-up
  // abandons it.
  if (result != Result::kSilent) schedule_.push_back({now + after, Scheduled::Kind::kResult});
  // Advance() looks only at the front, so the list must be in time order. The stable sort keeps
  // the result last when times are equal, as when afterMs is 0.
  std::stable_sort(schedule_.begin(), schedule_.end(),
                   [](const Scheduled& a, const Scheduled& b) { return a.at < b.at; });
  notes_.push_back("dial " + std::to_string(dials_) + ": " + EscapeText(dialLine_));
  return true;
}

void HayesModem::Finish(Millis now) {
  using Result = DialAnswer::Result;
  // Set first so that each failure below ends in command state; only GoOnline() changes it again.
  state_ = State::kCommand;
  const std::string attempt = "dial " + std::to_string(dials_) + ": ";
  switch (answer_.result) {
    case Result::kConnect:
    case Result::kCarrierOnly:
      // An unreachable far end overrides the planned connection, and this answer of the plan is
      // used up all the same.
      if (!reachable_) {
        Say(Code::kNoCarrier);
        notes_.push_back(attempt + "NO CARRIER (nobody answers)");
        return;
      }
      // Must precede the result, because rateText_ is set in there.
      GoOnline(ConnectText(), now);
      if (answer_.result == Result::kConnect) {
        Say(Code::kConnect, rateText_);
        notes_.push_back(attempt + "CONNECT " + EscapeText(rateText_));
      } else {
        notes_.push_back(attempt + "carrier, no result text");
      }
      // Sent for kCarrierOnly too: the line is up although the DTE was told nothing.
      events_.push_back({LineEvent::Kind::kAnswered, rateText_});
      return;
    case Result::kBusy:
      Say(Code::kBusy);
      notes_.push_back(attempt + "BUSY");
      return;
    case Result::kNoCarrier:
      Say(Code::kNoCarrier);
      notes_.push_back(attempt + "NO CARRIER");
      return;
    case Result::kNoDialtone:
      Say(Code::kNoDialtone);
      notes_.push_back(attempt + "NO DIALTONE");
      return;
    case Result::kNoAnswer:
      Say(Code::kNoAnswer);
      notes_.push_back(attempt + "NO ANSWER");
      return;
    case Result::kError:
      Say(Code::kError);
      notes_.push_back(attempt + "ERROR");
      return;
    // Dial() schedules no result for this answer, so the case only completes the switch.
    case Result::kSilent:
      return;
  }
}

void HayesModem::GoOnline(std::string rateText, Millis now) {
  state_ = State::kOnline;
  rateText_ = std::move(rateText);
  escapeCount_ = 0;
  lastDataAt_ = now;
}

// Works only in command state; while dialing or connected the call is ignored. The DTE gets no
// CONNECT.
void HayesModem::AnswerIncoming(Millis now) {
  if (state_ != State::kCommand) return;
  GoOnline(std::to_string(dteRate_), now);
  notes_.push_back("a call comes in and is answered at " + rateText_);
}

// Ends a dial or a connection and does nothing when there is neither. Only a connection yields a
// kDropped event, and the DTE is told nothing, so any result is up to the caller.
void HayesModem::HangUp(std::string_view why) {
  if (state_ == State::kDialing) {
    AbandonDial(why);
    return;
  }
  if (!Connected()) return;
  state_ = State::kCommand;
  escapeCount_ = 0;
  events_.push_back({LineEvent::Kind::kDropped, {}});
  notes_.push_back(std::string(why) + ": the line is down");
}

// dials_ is not taken back, so the next dial uses the next answer of the plan.
void HayesModem::AbandonDial(std::string_view why) {
  schedule_.clear();
  state_ = State::kCommand;
  notes_.push_back("dial " + std::to_string(dials_) + ": " + std::string(why));
}

void HayesModem::Reset(Millis now) {
  (void)now;
  HangUp("hung up by a reset");
  settings_ = profile_;
  // Drops a half-typed line when the reset comes from DTR. During ATZ it does no harm, as
  // Execute() goes on reading its own text.
  prefix_ = Prefix::kNone;
}

void HayesModem::SetDtr(bool raise, Millis now) {
  // Only a change counts; repeating the same level neither hangs up again nor adds a note.
  if (dtr_ == raise) return;
  dtr_ = raise;
  notes_.push_back(raise ? "DTR raised" : "DTR lowered");
  if (raise) return;
  switch (settings_.dtrMode) {
    case 1:
      // In the other states &D1 does nothing, so a dial goes on, whereas HangUp() under &D2 and
      // &D3 abandons it.
      if (state_ == State::kOnline) {
        state_ = State::kOnlineCommand;
        escapeCount_ = 0;
        Say(Code::kOk);
      }
      break;
    case 2:
      HangUp("hung up by DTR");
      break;
    case 3:
      Reset(now);
      break;
    default:
      break;  // &D0: DTR is not looked at
  }
}

void HayesModem::FromFarEnd(std::span<const std::uint8_t> bytes) {
  // In command state a modem holds back what the far end sends; here it is dropped.
  if (state_ == State::kOnline) toDte_.insert(toDte_.end(), bytes.begin(), bytes.end());
}

// The counterpart of HangUp(): here the DTE is told with NO CARRIER, and no kDropped event is
// queued.
void HayesModem::FarEndHangsUp(Millis now) {
  (void)now;
  if (!Connected()) return;
  state_ = State::kCommand;
  escapeCount_ = 0;
  Say(Code::kNoCarrier);
  notes_.push_back("the caller hung up: NO CARRIER");
}

void HayesModem::Advance(Millis now) {
  // Runs all that is due, in order, even when called late. The state is tested at each turn
  // because Finish() ends the dial.
  while (!schedule_.empty() && schedule_.front().at <= now && state_ == State::kDialing) {
    // A copy, since pop_front() destroys the element before it is used.
    const Scheduled item = schedule_.front();
    schedule_.pop_front();
    switch (item.kind) {
      case Scheduled::Kind::kChatter:
        if (item.chatter == DialAnswer::Chatter::kRing) {
          Say(Code::kRing);
        } else if (item.chatter == DialAnswer::Chatter::kOk) {
          Say(Code::kOk);
        } else {
          // The dial command again, as a modem that echoes it late.
          SayLine(dialLine_);
        }
        break;
      case Scheduled::Kind::kRinging:
        events_.push_back({LineEvent::Kind::kRinging, {}});
        break;
      case Scheduled::Kind::kResult:
        Finish(now);
        break;
    }
  }
  TakeEscape(now);
}

// Called before each byte from the DTE and at the end of Advance(), whichever comes first.
// Clearing the count makes it act once for each escape.
void HayesModem::TakeEscape(Millis now) {
  if (state_ == State::kOnline && escapeCount_ == 3 && now - lastEscapeAt_ >= GuardMs()) {
    state_ = State::kOnlineCommand;
    escapeCount_ = 0;
    Say(Code::kOk);
    notes_.push_back("escape: command state, the line kept");
  }
}

// The conditions mirror those in Advance() and TakeEscape(), so calling Advance() at the time
// given always finds something to do. The time may already have passed. A silent dial whose
// schedule has run out gives nothing.
std::optional<Millis> HayesModem::NextDeadline() const {
  if (state_ == State::kDialing && !schedule_.empty()) return schedule_.front().at;
  if (state_ == State::kOnline && escapeCount_ == 3) return lastEscapeAt_ + GuardMs();
  return std::nullopt;
}

}  // namespace torvik::modemsim
