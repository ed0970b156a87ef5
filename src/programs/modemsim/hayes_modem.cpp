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
constexpr std::uint8_t kFactoryRegisters[][2] = {{2, 43}, {3, 13}, {4, 10},  {5, 8},   {6, 2},  {7, 50},
                                                 {8, 2},  {9, 6},  {10, 14}, {11, 95}, {12, 50}};
constexpr Millis kGuardUnitMs = 20;
// An escape character above 127 switches the escape off, as on a Hayes modem.
constexpr std::uint8_t kHighestEscape = 127;

// Result codes: the verbose word and the number of V0.
struct CodeText {
  const char* word;
  int number;
};
constexpr CodeText kCodes[] = {{"OK", 0},    {"CONNECT", 1},     {"RING", 2}, {"NO CARRIER", 3},
                               {"ERROR", 4}, {"NO DIALTONE", 6}, {"BUSY", 7}, {"NO ANSWER", 8}};

// A command's number: the digits from `at`, or `fallback` when there are
// none; nothing when it does not fit a register (0-255).
std::optional<unsigned> CommandNumber(std::string_view line, std::size_t& at, unsigned fallback) {
  if (at >= line.size() || !std::isdigit(static_cast<unsigned char>(line[at]))) return fallback;
  unsigned value = 0;
  while (at < line.size() && std::isdigit(static_cast<unsigned char>(line[at]))) {
    value = value * 10 + static_cast<unsigned>(line[at++] - '0');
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
  if (plan_.empty()) plan_.push_back(DialAnswer{});
  if (startConnected) {
    state_ = State::kOnline;
    rateText_ = std::to_string(dteRate_);
    lastDataAt_ = now;
  }
}

std::optional<ModemSettings> HayesModem::ProfileOf(std::string_view commands, const ModemSettings& from) {
  HayesModem modem({}, 0, false, 0, from);
  std::string line;
  for (char c : commands) line.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
  if (!modem.Execute(line, 0) || modem.state_ != State::kCommand) return std::nullopt;
  return modem.settings_;
}

Millis HayesModem::GuardMs() const { return Millis{Register(kGuardRegister)} * kGuardUnitMs; }

std::string HayesModem::ConnectText() const { return answer_.rate.empty() ? std::to_string(dteRate_) : answer_.rate; }

void HayesModem::SayLine(std::string_view text) {
  const char cr = static_cast<char>(Register(kCrRegister));
  const char lf = static_cast<char>(Register(kLfRegister));
  toDte_.push_back(static_cast<std::uint8_t>(cr));
  toDte_.push_back(static_cast<std::uint8_t>(lf));
  toDte_.insert(toDte_.end(), text.begin(), text.end());
  toDte_.push_back(static_cast<std::uint8_t>(cr));
  toDte_.push_back(static_cast<std::uint8_t>(lf));
}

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
        Say(Code::kNoCarrier);
        break;
      case State::kCommand:
      case State::kOnlineCommand:
        CommandByte(byte, now);
        break;
    }
  }
}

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
    escapeCount_ = 0;
  }
  lastDataAt_ = now;
}

void HayesModem::CommandByte(std::uint8_t byte, Millis now) {
  if (settings_.echo) toDte_.push_back(byte);
  const char c = static_cast<char>(std::toupper(byte));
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
        Execute(lastLine_, now);
      } else if (c != 'A') {
        prefix_ = Prefix::kNone;
      }
      break;
    case Prefix::kLine:
      if (byte == Register(kCrRegister)) {
        prefix_ = Prefix::kNone;
        if (lineOverflow_) {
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
        lineOverflow_ = true;
      }
      break;
  }
}

bool HayesModem::Execute(std::string_view line, Millis now) {
  std::size_t at = 0;
  auto numberUpTo = [&](unsigned highest) -> std::optional<unsigned> {
    std::optional<unsigned> n = CommandNumber(line, at, 0);
    if (n && *n > highest) return std::nullopt;
    return n;
  };
  while (at < line.size()) {
    const char command = line[at++];
    std::optional<unsigned> n = 0;
    switch (command) {
      case ' ':
        continue;
      case 'D':
        // The rest of the line is the dial string.
        if (!Dial(line.substr(at), now)) Say(Code::kError);
        return false;
      case 'E':
        if ((n = numberUpTo(1))) settings_.echo = *n == 1;
        break;
      case 'V':
        if ((n = numberUpTo(1))) settings_.verbose = *n == 1;
        break;
      case 'Q':
        if ((n = numberUpTo(1))) settings_.quiet = *n == 1;
        break;
      case 'H':
        if ((n = numberUpTo(1)) && *n == 0) HangUp("hung up by ATH");
        break;
      case 'Z':
        if ((n = numberUpTo(1))) Reset(now);
        break;
      case 'O':
        if (!(n = numberUpTo(1))) break;
        if (state_ != State::kOnlineCommand) {
          Say(Code::kNoCarrier);
          return false;
        }
        state_ = State::kOnline;
        lastDataAt_ = now;
        Say(Code::kConnect, rateText_);
        return false;
      case 'A':
        // No call is ringing: the modem waits for a carrier that never comes.
        Say(Code::kNoCarrier);
        return false;
      case 'I':
        if ((n = numberUpTo(9))) SayLine(*n == 0 ? "modemsim" : "TORVIK simulated Hayes modem");
        break;
      case 'S': {
        n = CommandNumber(line, at, 256);
        if (!n || *n > 255 || at >= line.size()) {
          n = std::nullopt;
          break;
        }
        const unsigned reg = *n;
        if (line[at] == '=') {
          ++at;
          if ((n = CommandNumber(line, at, 0))) settings_.registers[reg] = static_cast<std::uint8_t>(*n);
        } else if (line[at] == '?') {
          ++at;
          char value[4];
          std::snprintf(value, sizeof value, "%03u", static_cast<unsigned>(Register(reg)));
          SayLine(value);
        } else {
          n = std::nullopt;
        }
        break;
      }
      case 'B':
      case 'L':
      case 'M':
      case 'N':
      case 'P':
      case 'T':
      case 'W':
      case 'X':
      case 'Y':
        n = numberUpTo(255);  // taken and ignored: speaker, dial method, result set
        break;
      case '&': {
        const char sub = at < line.size() ? line[at++] : '\0';
        switch (sub) {
          case 'C':
            if ((n = numberUpTo(1))) settings_.dcdMode = static_cast<std::uint8_t>(*n);
            break;
          case 'D':
            if ((n = numberUpTo(3))) settings_.dtrMode = static_cast<std::uint8_t>(*n);
            break;
          case 'F':
            if ((n = numberUpTo(0))) settings_ = ModemSettings{};
            break;
          case 'B':
          case 'K':
          case 'Q':
          case 'S':
          case 'V':
          case 'W':
          case 'Y':
            n = numberUpTo(255);
            break;
          default:
            n = std::nullopt;
            break;
        }
        break;
      }
      default:
        n = std::nullopt;
        break;
    }
    if (!n) {
      Say(Code::kError);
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
    Say(Code::kOk);
    return true;
  }
  answer_ = plan_[std::min<std::size_t>(dials_, plan_.size() - 1)];
  ++dials_;
  dialLine_ = "ATD" + number;
  state_ = State::kDialing;
  schedule_.clear();
  const Millis after = answer_.afterMs;
  const std::size_t chatter = answer_.chatter.size();
  for (std::size_t i = 0; i < chatter; ++i) {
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
  if (result != Result::kSilent) schedule_.push_back({now + after, Scheduled::Kind::kResult});
  std::stable_sort(schedule_.begin(), schedule_.end(),
                   [](const Scheduled& a, const Scheduled& b) { return a.at < b.at; });
  notes_.push_back("dial " + std::to_string(dials_) + ": " + EscapeText(dialLine_));
  return true;
}

void HayesModem::Finish(Millis now) {
  using Result = DialAnswer::Result;
  state_ = State::kCommand;
  const std::string attempt = "dial " + std::to_string(dials_) + ": ";
  switch (answer_.result) {
    case Result::kConnect:
    case Result::kCarrierOnly:
      if (!reachable_) {
        Say(Code::kNoCarrier);
        notes_.push_back(attempt + "NO CARRIER (nobody answers)");
        return;
      }
      GoOnline(ConnectText(), now);
      if (answer_.result == Result::kConnect) {
        Say(Code::kConnect, rateText_);
        notes_.push_back(attempt + "CONNECT " + EscapeText(rateText_));
      } else {
        notes_.push_back(attempt + "carrier, no result text");
      }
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

void HayesModem::AnswerIncoming(Millis now) {
  if (state_ != State::kCommand) return;
  GoOnline(std::to_string(dteRate_), now);
  notes_.push_back("a call comes in and is answered at " + rateText_);
}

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

void HayesModem::AbandonDial(std::string_view why) {
  schedule_.clear();
  state_ = State::kCommand;
  notes_.push_back("dial " + std::to_string(dials_) + ": " + std::string(why));
}

void HayesModem::Reset(Millis now) {
  (void)now;
  HangUp("hung up by a reset");
  settings_ = profile_;
  prefix_ = Prefix::kNone;
}

void HayesModem::SetDtr(bool raise, Millis now) {
  if (dtr_ == raise) return;
  dtr_ = raise;
  notes_.push_back(raise ? "DTR raised" : "DTR lowered");
  if (raise) return;
  switch (settings_.dtrMode) {
    case 1:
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

void HayesModem::FarEndHangsUp(Millis now) {
  (void)now;
  if (!Connected()) return;
  state_ = State::kCommand;
  escapeCount_ = 0;
  Say(Code::kNoCarrier);
  notes_.push_back("the caller hung up: NO CARRIER");
}

void HayesModem::Advance(Millis now) {
  while (!schedule_.empty() && schedule_.front().at <= now && state_ == State::kDialing) {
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

void HayesModem::TakeEscape(Millis now) {
  if (state_ == State::kOnline && escapeCount_ == 3 && now - lastEscapeAt_ >= GuardMs()) {
    state_ = State::kOnlineCommand;
    escapeCount_ = 0;
    Say(Code::kOk);
    notes_.push_back("escape: command state, the line kept");
  }
}

std::optional<Millis> HayesModem::NextDeadline() const {
  if (state_ == State::kDialing && !schedule_.empty()) return schedule_.front().at;
  if (state_ == State::kOnline && escapeCount_ == 3) return lastEscapeAt_ + GuardMs();
  return std::nullopt;
}

}  // namespace torvik::modemsim
