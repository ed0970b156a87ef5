// scripted_driver.cpp - the scripted FOSSIL driver: its lines, their scripts and its event log.
#include "fakes/scripted_driver.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace torvik {
namespace {

// The driver's information word: revision 5, highest function 0Ah.
constexpr std::uint16_t kScriptedInfoWord = 0x050A;

// Backslash and quote are escaped too, so a quoted run in the event text can be read only one way;
// byte B0h comes out as \xB0.
std::string Printable(std::string_view bytes) {
  std::string text;
  for (char c : bytes) {
    auto byte = static_cast<unsigned char>(c);
    if (byte == '\r') {
      text += "\\r";
    } else if (byte == '\n') {
      text += "\\n";
    } else if (byte == 0x1B) {
      text += "\\e";
    } else if (byte == '\\' || byte == '"') {
      text += '\\';
      text += c;
    } else if (byte < 0x20 || byte >= 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      text += hex;
    } else {
      text += c;
    }
  }
  return text;
}

}  // namespace

// Every byte of one call gets the same tick. If the last queued byte is due at tick 50, bytes
// scripted for tick 30 become due at 50 as well. The front is therefore always the soonest, which
// is why InputDue looks at nothing else.
void ScriptedDriver::ReceiveAt(std::uint16_t port, std::int32_t at, std::string_view bytes) {
  PortLine& line = Line(port);
  // Keep the queue in arrival order: a byte never overtakes one queued before it.
  if (!line.incoming.empty()) at = std::max(at, line.incoming.back().due);
  for (char c : bytes) line.incoming.push_back(Incoming{at, static_cast<std::uint8_t>(c)});
}

void ScriptedDriver::AddAnswer(std::uint16_t port, std::string trigger, std::string reply, std::int32_t delay,
                               bool raises) {
  Line(port).answers.push_back(Answer{std::move(trigger), std::move(reply), delay, raises});
}

void ScriptedDriver::AnswerAfter(std::uint16_t port, std::string trigger, std::string reply, std::int32_t delayTicks) {
  AddAnswer(port, std::move(trigger), std::move(reply), delayTicks, false);
}

void ScriptedDriver::ConnectAfter(std::uint16_t port, std::string trigger, std::string reply, std::int32_t delayTicks) {
  AddAnswer(port, std::move(trigger), std::move(reply), delayTicks, true);
}

// Uses the answer list for its trigger matching; with endsLine set, Transmit sets goneTick and
// never looks at the reply.
void ScriptedDriver::GoneAfter(std::uint16_t port, std::string trigger, std::int32_t delayTicks) {
  Line(port).answers.push_back(Answer{std::move(trigger), {}, delayTicks, false, true});
}

void ScriptedDriver::HangUpAfter(std::uint16_t port, std::string trigger, std::string reply, std::int32_t delayTicks) {
  Line(port).answers.push_back(Answer{std::move(trigger), std::move(reply), delayTicks, false, false, true});
}

std::int32_t ScriptedDriver::GoneSince(std::uint16_t port) {
  PortLine& line = Line(port);
  return GoneNow(line) ? line.goneTick : -1;
}

// Nothing happens at the tick itself: the loss is noticed when a caller next asks, and the queue
// is emptied then. goneTick stays set, so bytes queued afterwards are cleared by the next call
// too.
bool ScriptedDriver::GoneNow(PortLine& line) {
  if (line.goneTick < 0 || clock_.Now() < line.goneTick) return false;
  line.incoming.clear();  // what was still to come never will
  return true;
}

std::string ScriptedDriver::SentText(std::uint16_t port) { return Line(port).sent; }

std::size_t ScriptedDriver::PendingInput(std::uint16_t port) { return Line(port).incoming.size(); }

std::string ScriptedDriver::EventsText(std::uint16_t port) {
  std::string text;
  const std::vector<Event>& events = Line(port).events;
  for (std::size_t i = 0; i < events.size();) {
    const Event& e = events[i];
    std::string line;
    if (e.kind == EventKind::kSend) {
      std::string run;
      std::size_t j = i;
      // A run ends at a new tick or at any other event between the bytes. "AT" sent at tick 40 and
      // a carriage return at 41 give two lines, sent "AT" @40 and sent "\r" @41.
      while (j < events.size() && events[j].kind == EventKind::kSend && events[j].tick == e.tick) {
        run.push_back(static_cast<char>(events[j].value));
        ++j;
      }
      line = "sent \"" + Printable(run) + "\"";
      i = j;
    } else {
      switch (e.kind) {
        case EventKind::kOpen:
          line = "open";
          break;
        case EventKind::kClose:
          line = "close";
          break;
        case EventKind::kRate:
          line = "rate " + std::to_string(e.value);
          break;
        case EventKind::kDtrUp:
          line = "DTR+";
          break;
        case EventKind::kDtrDown:
          line = "DTR-";
          break;
        case EventKind::kPurgeOutput:
          line = "purge-out";
          break;
        case EventKind::kPurgeInput:
          line = "purge-in";
          break;
        case EventKind::kSend:
          break;
      }
      ++i;
    }
    text += line + " @" + std::to_string(e.tick) + "\n";
  }
  return text;
}

double ScriptedDriver::SecondsSince(std::int32_t tick) const { return (clock_.Now() - tick) / kTicksPerSecond; }

// No timer ends the guard time; it is measured when the next byte is sent. With a guard of 1.0, a
// byte sent a second or more after the third plus finds the modem in command state.
void ScriptedDriver::CompleteEscape(PortLine& line) {
  if (line.pluses == 3 && SecondsSince(line.lastPlusTick) >= line.escapeGuard) {
    line.pluses = 0;
    line.onlineCommand = true;
    line.command.clear();
  }
}

void ScriptedDriver::EscapeModemTakes(PortLine& line, std::uint8_t byte) {
  // Must come first, so that the byte that ends the silence is already taken as the first of the
  // command.
  CompleteEscape(line);
  if (line.onlineCommand) {
    if (byte != '\r') {
      // Gathered in upper case up to the carriage return, so "ath0" hangs up as "ATH0" does. Any
      // other command is dropped without effect and the modem stays in command state.
      line.command.push_back(static_cast<char>(std::toupper(byte)));
      return;
    }
    if (line.command == "ATH" || line.command == "ATH0") {
      line.carrier = false;
      line.onlineCommand = false;
    }
    line.command.clear();
    return;
  }
  // The first after a guard time of silence, each within a guard time of the one before.
  const bool framed = line.pluses == 0 ? SecondsSince(line.lastSentTick) >= line.escapeGuard
                                       : line.pluses < 3 && SecondsSince(line.lastPlusTick) <= line.escapeGuard;
  // A plus outside the framing starts the count again from 0: one sent right after text, one that
  // follows the last plus too late, or a fourth in a row.
  if (byte == '+' && framed) {
    ++line.pluses;
    line.lastPlusTick = clock_.Now();
  } else {
    line.pluses = 0;
  }
  line.lastSentTick = clock_.Now();
}

// Scheduled changes are applied when the carrier is asked for, each once, the drop before the
// rise. With a drop at tick 10 and a rise at 20, a first look at tick 25 finds the carrier up.
bool ScriptedDriver::CarrierNow(PortLine& line) {
  if (line.carrierDropTick >= 0 && clock_.Now() >= line.carrierDropTick) {
    line.carrier = false;
    line.carrierDropTick = -1;
  }
  if (line.carrierRiseTick >= 0 && clock_.Now() >= line.carrierRiseTick) {
    line.carrier = true;
    line.carrierRiseTick = -1;
    line.onlineCommand = false;  // a new call, on line
    line.pluses = 0;
  }
  return line.carrier;
}

bool ScriptedDriver::InputDue(const PortLine& line) const {
  return !line.incoming.empty() && line.incoming.front().due <= clock_.Now();
}

// A refusal leaves info untouched and logs no event.
bool ScriptedDriver::Activate(std::uint16_t port, std::uint16_t& info) {
  if (!answers_) return false;
  PortLine& line = Line(port);
  line.open = true;
  Log(line, EventKind::kOpen);
  info = kScriptedInfoWord;
  return true;
}

void ScriptedDriver::Deactivate(std::uint16_t port) {
  PortLine& line = Line(port);
  line.open = false;
  Log(line, EventKind::kClose);
}

std::uint16_t ScriptedDriver::SetRate(std::uint16_t port, std::uint32_t bitsPerSecond) {
  PortLine& line = Line(port);
  line.rate = bitsPerSecond;
  Log(line, EventKind::kRate, bitsPerSecond);
  // The answer goes through Status, so setting a rate also adds one to StatusCalls.
  return Status(port);
}

std::uint16_t ScriptedDriver::Status(std::uint16_t port) {
  PortLine& line = Line(port);
  ++line.statusCalls;
  std::uint16_t status = kStatusAlwaysSet;
  // Returns before the carrier is considered, so a gone line shows no carrier even without a
  // carrier wire. Room and empty output are still reported, so a sender waiting for those bits is
  // not held up.
  if (GoneNow(line)) return status | kStatusRoom | kStatusOutputEmpty;
  if (CarrierNow(line) || !line.carrierWire) status |= kStatusCarrier;
  if (InputDue(line)) status |= kStatusDataReady;
  if (!OutputHeld(line)) status |= kStatusRoom | kStatusOutputEmpty;
  return status;
}

void ScriptedDriver::Transmit(std::uint16_t port, std::uint8_t byte) {
  PortLine& line = Line(port);
  if (GoneNow(line)) return;
  line.sent.push_back(static_cast<char>(byte));
  Log(line, EventKind::kSend, byte);
  // Comes before the echo, which asks for the carrier again: the carriage return that completes
  // ATH drops the carrier, and is then echoed if echoing is on.
  if (line.escapeGuard > 0 && CarrierNow(line)) EscapeModemTakes(line, byte);
  // Queued ahead of any reply fired below, so the echo is read before the modem's answer.
  if (line.echoes && !CarrierNow(line)) ReceiveAt(port, clock_.Now(), std::string(1, static_cast<char>(byte)));
  for (auto answer = line.answers.begin(); answer != line.answers.end(); ++answer) {
    const std::string& trigger = answer->trigger;
    // Compared with the tail of everything ever sent on the port, so a trigger may be spread over
    // several ticks.
    if (line.sent.size() >= trigger.size() &&
        line.sent.compare(line.sent.size() - trigger.size(), trigger.size(), trigger) == 0) {
      // Copied out because the erase ends the life of the element and leaves the iterator invalid.
      // The loop must therefore stop after a match, so one byte fires one answer at most.
      Answer fired = *answer;
      line.answers.erase(answer);
      if (fired.endsLine) {
        // A tick already set, by GoneAt or an earlier answer, is kept.
        if (line.goneTick < 0) line.goneTick = clock_.Now() + fired.delay;
        break;
      }
      ReceiveAt(port, clock_.Now() + fired.delay, fired.reply);
      if (fired.raisesCarrier) line.carrierRiseTick = clock_.Now() + fired.delay;
      if (fired.dropsCarrier) line.carrierDropTick = clock_.Now() + fired.delay;
      break;
    }
  }
}

std::uint8_t ScriptedDriver::Receive(std::uint16_t port) {
  PortLine& line = Line(port);
  // A real driver would sleep until the byte is due; here the clock jumps there.
  if (line.incoming.empty()) return 0;
  Incoming next = line.incoming.front();
  line.incoming.pop_front();
  // The clock only moves forward: a byte due at tick 5 but read at tick 9 leaves it at 9.
  if (next.due > clock_.Now()) clock_.Set(next.due);
  return next.byte;
}

void ScriptedDriver::SetDtr(std::uint16_t port, bool raise) {
  PortLine& line = Line(port);
  line.dtr = raise;
  if (!raise && line.hangsUpOnDtr) {
    line.carrier = false;
    // Cancels a connection still on its way, which would otherwise raise the carrier after the
    // hang-up.
    line.carrierRiseTick = -1;
  }
  Log(line, raise ? EventKind::kDtrUp : EventKind::kDtrDown);
}

void ScriptedDriver::PurgeOutput(std::uint16_t port) {
  PortLine& line = Line(port);
  // Only the count is cleared; a stalled or held line stays so, and Backlog then reports 0 bytes.
  line.queued = 0;
  Log(line, EventKind::kPurgeOutput);
}

void ScriptedDriver::PurgeInput(std::uint16_t port) {
  PortLine& line = Line(port);
  // Only what has already arrived is discarded; bytes still due come later.
  while (InputDue(line)) line.incoming.pop_front();
  Log(line, EventKind::kPurgeInput);
}

void ScriptedDriver::AwaitOutput(std::uint16_t) { clock_.Advance(1); }

OutputBacklog ScriptedDriver::Backlog(std::uint16_t port) {
  PortLine& line = Line(port);
  // The queued count matters only while output is held; otherwise the backlog is 0.
  return OutputBacklog{OutputHeld(line) ? line.queued : 0, line.rate};
}

}  // namespace torvik
