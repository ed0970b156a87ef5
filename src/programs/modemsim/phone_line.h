// phone_line.h - the simulated telephone line of one run: the modem on the
// board's side and, at the far end, the scripted caller, a person's terminal,
// or nobody.
//
// Pure: the board's side (bytes, DTR, rate, whether a client is there) and
// the person's side (arrival, keys, leaving) go in with the time; bytes for
// each side, the modem lines in the RFC 2217 bit layout and notes for the
// sysop come out. The line passes what the modem sends on line to the far
// end and what the far end types to the modem, and tells the far end what it
// would hear: the line going dead, a ring, the call-back connecting. A person
// hears these as a modem of their own would report them (NO CARRIER, RING,
// CONNECT); a person who arrives while the board's modem waits for a call is
// the call coming in, answered at once.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "programs/modemsim/hayes_modem.h"
#include "programs/modemsim/modem_scenario.h"
#include "programs/modemsim/scripted_caller.h"

namespace torvik::modemsim {

class PhoneLine {
 public:
  PhoneLine(const ModemScenario& scenario, Millis now);

  // The board's side: a client on the port raises DTR, one that leaves drops it.
  void DteConnected(Millis now);
  void DteGone(Millis now);
  void FromDte(std::span<const std::uint8_t> bytes, Millis now);
  void SetDtr(bool raise, Millis now);
  void SetDteRate(std::uint32_t bitsPerSecond) { modem_.SetDteRate(bitsPerSecond); }
  // CD, DSR and CTS as NOTIFY-MODEMSTATE carries them.
  std::uint8_t ModemLines() const;

  // The person's side (a caller of kind person).
  void PersonArrived(Millis now);
  void PersonLeft(Millis now);
  void FromPerson(std::span<const std::uint8_t> keys, Millis now);

  void Advance(Millis now);
  std::optional<Millis> NextDeadline() const;

  // Outputs, taken by the owner (who clears them). The far end's screen is
  // what its terminal shows, kept only once asked for: the board's bytes and
  // the line's words (NO CARRIER, RING, CONNECT), for the script as for a person.
  std::vector<std::uint8_t>& ToDte() { return modem_.ToDte(); }
  std::vector<std::uint8_t>& ToPerson() { return toPerson_; }
  void KeepFarEndScreen() { keepScreen_ = true; }
  std::vector<std::uint8_t>& FarEndScreen() { return screen_; }
  std::vector<std::string>& Notes() { return notes_; }

  const HayesModem& Modem() const { return modem_; }

 private:
  // Moves what each side produced to the other, until nothing moves.
  void Route(Millis now);
  // A word of the line, as the far end's own modem would show it.
  void TellFarEnd(std::string_view text);

  CallerKind caller_;
  bool startConnected_;
  HayesModem modem_;
  std::optional<ScriptedCaller> script_;
  bool personHere_ = false;
  bool callAnswered_ = false;  // the person's first call has come in
  std::vector<std::uint8_t> toPerson_;
  bool keepScreen_ = false;
  std::vector<std::uint8_t> screen_;
  std::vector<std::string> notes_;
};

}  // namespace torvik::modemsim
