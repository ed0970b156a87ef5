// scripted_driver.h - a FOSSIL driver for tests: scripted lines on a manual clock.
//
// Every port is a line with a queue of bytes to receive (the caller's keys, the
// modem's answers), each byte due at a tick; a carrier flag that may drop at a
// tick; output that can be held back for a number of ticks, or for good (a
// stalled line); and an event log of everything the line saw, stamped with
// the clock's tick: open, close, rate, bytes sent, DTR, purges. Waiting
// (AwaitOutput) moves the manual clock on one tick, as the tick waiter does,
// so nothing sleeps; the driver's bounded waits count on the same clock.
//
// A modem behind a port can be scripted too: DTR lowered hangs it up (its
// carrier drops), it echoes commands while it has no carrier, and an answer
// to a dial command can bring the carrier up with its CONNECT. A modem that
// ignores DTR (&D0) can be hung up the Hayes way instead: "+++" with a guard
// time of silence before and after it takes it to command state with the call
// kept, and ATH (ATH0) then drops the carrier. A port without
// a carrier wire (a pty, a ",local" line) reads as carrier present whatever
// that modem does, as the host driver's lines do.
//
// A line can go (unplugged, its server killed) at a tick or a moment after
// something is sent: from then on it reads as carrier lost with nothing
// waiting, what was still due never comes, and what is sent goes nowhere
// (and is not in SentText).
//
// A port that was never opened answers like any other (tests of port 255 see
// what the door asks of it); Activate fails only when told so.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/serial/fossil.h"

namespace torvik {

class ScriptedDriver final : public FossilDriver {
 public:
  enum class EventKind { kOpen, kClose, kRate, kSend, kDtrUp, kDtrDown, kPurgeOutput, kPurgeInput };
  struct Event {
    EventKind kind;
    std::int32_t tick;
    std::uint32_t value = 0;  // the byte sent, or the rate
    friend bool operator==(const Event&, const Event&) = default;
  };

  explicit ScriptedDriver(ManualClock& clock) : clock_(clock) {}

  // --- the script
  void SetAnswers(bool answers) { answers_ = answers; }  // false: Activate fails
  // What ActivationError says after a failed Activate.
  void SetActivationError(std::string why) { activationError_ = std::move(why); }
  std::string ActivationError() const override { return answers_ ? std::string() : activationError_; }
  // Bytes that arrive now (or at tick `at`), after those already queued.
  void Receive(std::uint16_t port, std::string_view bytes) { ReceiveAt(port, clock_.Now(), bytes); }
  void ReceiveAt(std::uint16_t port, std::int32_t at, std::string_view bytes);
  void SetCarrier(std::uint16_t port, bool present) { Line(port).carrier = present; }
  void DropCarrierAt(std::uint16_t port, std::int32_t at) { Line(port).carrierDropTick = at; }
  // No room and no empty buffer for the next `ticks` ticks.
  void HoldOutput(std::uint16_t port, std::int32_t ticks) { Line(port).heldUntil = clock_.Now() + ticks; }
  // No room and no empty buffer for good, with `queued` bytes said to be
  // still waiting in the driver (what the drain's bound is reckoned from).
  void StallOutput(std::uint16_t port, std::size_t queued = 0) {
    Line(port).stalled = true;
    Line(port).queued = queued;
  }
  // When the bytes sent on the port end with `trigger`, `reply` arrives
  // `delayTicks` later (a modem answering a command, a caller answering a
  // prompt). Each answer fires once; of several with the same trigger, the
  // first added fires first.
  void AnswerAfter(std::uint16_t port, std::string trigger, std::string reply, std::int32_t delayTicks);
  // An answer that raises the carrier as its reply arrives: the modem's
  // CONNECT (or, with an empty reply, a carrier without a result text).
  void ConnectAfter(std::uint16_t port, std::string trigger, std::string reply, std::int32_t delayTicks);
  // The far end hangs up `delayTicks` after the bytes sent end with
  // `trigger`: the carrier drops and the modem says `reply` (its NO CARRIER).
  void HangUpAfter(std::uint16_t port, std::string trigger, std::string reply, std::int32_t delayTicks);
  // The line is gone from tick `at` on, or `delayTicks` after the bytes sent
  // end with `trigger` (once, like an answer).
  void GoneAt(std::uint16_t port, std::int32_t at) { Line(port).goneTick = at; }
  void GoneAfter(std::uint16_t port, std::string trigger, std::int32_t delayTicks);
  // The tick the line went, or -1 while it is there.
  std::int32_t GoneSince(std::uint16_t port);
  // DTR lowered drops the carrier: the modem goes on hook.
  void SetHangsUpOnDtr(std::uint16_t port, bool hangsUp) { Line(port).hangsUpOnDtr = hangsUp; }
  // The +++ escape with a guard time of this many seconds (a Hayes modem's
  // S12, 1.0 at the factory); 0: no escape.
  void SetEscapeGuard(std::uint16_t port, double seconds) { Line(port).escapeGuard = seconds; }
  // While the carrier is down every byte sent comes straight back (a modem
  // echoing its commands).
  void SetEchoesCommands(std::uint16_t port, bool echoes) { Line(port).echoes = echoes; }
  // false: a line without carrier detect, whose status always shows carrier.
  void SetCarrierWire(std::uint16_t port, bool wire) { Line(port).carrierWire = wire; }

  // --- what the line saw
  const std::vector<Event>& Events(std::uint16_t port) { return Line(port).events; }
  std::string SentText(std::uint16_t port);  // every byte sent, in order
  // One line per event, "open @0", "rate 9600 @0", "DTR- @3", "DTR+ @12",
  // "purge-out @5", "purge-in @5", "close @5", and runs of bytes sent at one
  // tick as `sent "ATH0\r" @40` (non-printing bytes as \r, \n, \e, \xNN).
  std::string EventsText(std::uint16_t port);
  void ClearEvents(std::uint16_t port) { Line(port).events.clear(); }
  bool IsOpen(std::uint16_t port) { return Line(port).open; }
  bool Dtr(std::uint16_t port) { return Line(port).dtr; }
  std::uint32_t Rate(std::uint16_t port) { return Line(port).rate; }
  std::size_t PendingInput(std::uint16_t port);  // bytes queued, due or not
  int StatusCalls(std::uint16_t port) { return Line(port).statusCalls; }

  // --- FossilDriver
  bool Activate(std::uint16_t port, std::uint16_t& info) override;
  void Deactivate(std::uint16_t port) override;
  std::uint16_t SetRate(std::uint16_t port, std::uint32_t bitsPerSecond) override;
  std::uint16_t Status(std::uint16_t port) override;
  void Transmit(std::uint16_t port, std::uint8_t byte) override;
  std::uint8_t Receive(std::uint16_t port) override;
  void SetDtr(std::uint16_t port, bool raise) override;
  void PurgeOutput(std::uint16_t port) override;
  void PurgeInput(std::uint16_t port) override;
  void AwaitOutput(std::uint16_t port) override;
  bool HasCarrierWire(std::uint16_t port) override { return Line(port).carrierWire; }
  bool LineGone(std::uint16_t port) override { return GoneNow(Line(port)); }
  OutputBacklog Backlog(std::uint16_t port) override;
  std::int32_t Ticks() override { return clock_.Now(); }

 private:
  struct Incoming {
    std::int32_t due;
    std::uint8_t byte;
  };
  struct Answer {
    std::string trigger;
    std::string reply;
    std::int32_t delay;
    bool raisesCarrier;
    bool endsLine = false;
    bool dropsCarrier = false;
  };
  struct PortLine {
    std::deque<Incoming> incoming;
    bool carrier = true;
    std::int32_t carrierDropTick = -1;  // < 0: never
    std::int32_t carrierRiseTick = -1;  // < 0: never
    std::int32_t goneTick = -1;         // < 0: never
    bool carrierWire = true;
    bool hangsUpOnDtr = false;
    bool echoes = false;
    double escapeGuard = 0;
    std::int32_t lastSentTick = -(1 << 30);  // the last byte the modem took on line
    std::int32_t lastPlusTick = 0;
    int pluses = 0;              // escape characters in a row, each framed in time
    bool onlineCommand = false;  // escaped: commands are taken, the call kept
    std::string command;
    bool open = false;
    bool dtr = true;
    std::uint32_t rate = 0;
    std::int32_t heldUntil = 0;
    bool stalled = false;
    std::size_t queued = 0;
    int statusCalls = 0;
    std::string sent;
    std::vector<Answer> answers;
    std::vector<Event> events;
  };

  PortLine& Line(std::uint16_t port) { return lines_[port]; }
  bool CarrierNow(PortLine& line);
  bool GoneNow(PortLine& line);
  double SecondsSince(std::int32_t tick) const;
  // The escape's modem: the guard after +++ has passed by now.
  void CompleteEscape(PortLine& line);
  void EscapeModemTakes(PortLine& line, std::uint8_t byte);
  bool InputDue(const PortLine& line) const;
  bool OutputHeld(const PortLine& line) const { return line.stalled || clock_.Now() < line.heldUntil; }
  void AddAnswer(std::uint16_t port, std::string trigger, std::string reply, std::int32_t delay, bool raises);
  void Log(PortLine& line, EventKind kind, std::uint32_t value = 0) {
    line.events.push_back(Event{kind, clock_.Now(), value});
  }

  ManualClock& clock_;
  bool answers_ = true;
  std::string activationError_;
  std::map<std::uint16_t, PortLine> lines_;
};

}  // namespace torvik
