// phone_line.cpp - the modem and the far end joined.
#include "programs/modemsim/phone_line.h"

#include "programs/modemsim/rfc2217_server_codec.h"

namespace torvik::modemsim {

// Joins the modem on the board's side to whoever is at the far end and carries bytes and line
// events between them. The entry points in this part hand their input to the modem first and then
// call Route, which moves what came of it. A scripted caller is fed and polled inside Route, while
// a person's bytes wait in toPerson_ for the owner. script_ is set only for the script kind, so
// testing it also tests the kind of caller. The script is built after the modem because it is told
// whether a call is already up.
PhoneLine::PhoneLine(const ModemScenario& scenario, Millis now)
    : caller_(scenario.caller),
      startConnected_(scenario.startConnected),
      // A person's call comes in when the person arrives.
      modem_(scenario.dials, scenario.rate, scenario.startConnected && scenario.caller != CallerKind::kPerson, now,
             scenario.modem) {
  if (caller_ == CallerKind::kScript) script_.emplace(scenario.script, modem_.Connected());
  if (caller_ == CallerKind::kPerson) modem_.SetFarEndReachable(false);
}

std::uint8_t PhoneLine::ModemLines() const {
  // The modem is powered and ready: DSR and CTS stay on.
  std::uint8_t lines = rfc2217::kModemDsr | rfc2217::kModemCts;
  if (modem_.CarrierDetect()) lines |= rfc2217::kModemCarrier;
  return lines;
}

void PhoneLine::DteConnected(Millis now) {
  notes_.push_back("the board's port is open");
  modem_.SetDtr(true, now);
  Route(now);
}

void PhoneLine::DteGone(Millis now) {
  notes_.push_back("the board's port is closed");
  modem_.SetDtr(false, now);
  Route(now);
}

void PhoneLine::FromDte(std::span<const std::uint8_t> bytes, Millis now) {
  modem_.FromDte(bytes, now);
  modem_.Advance(now);  // a dial answered at once
  Route(now);
}

void PhoneLine::SetDtr(bool raise, Millis now) {
  modem_.SetDtr(raise, now);
  Route(now);
}

// The script gets no bytes from here, since its news of the line comes through LineDropped and
// CalledBack in Route. Its screen still shows the words when the screen is kept.
void PhoneLine::TellFarEnd(std::string_view text) {
  const std::string line = "\r\n" + std::string(text) + "\r\n";
  if (keepScreen_ && (script_ || personHere_)) screen_.insert(screen_.end(), line.begin(), line.end());
  if (personHere_) toPerson_.insert(toPerson_.end(), line.begin(), line.end());
}

void PhoneLine::PersonArrived(Millis now) {
  personHere_ = true;
  modem_.SetFarEndReachable(true);
  notes_.push_back("a person is at the caller's terminal");
  // The waiting call comes in once, and only while the board has neither a call nor a dial behind
  // it. A person who leaves and comes back gets the other message.
  if (startConnected_ && !callAnswered_ && !modem_.Connected() && modem_.Dials() == 0) {
    callAnswered_ = true;
    modem_.AnswerIncoming(now);
    // Said before Route runs, so CONNECT stands ahead of any board bytes that Route then moves.
    TellFarEnd("CONNECT " + modem_.RateText());
  } else {
    TellFarEnd("modemsim: the line is free; the board's call-back will ring here.");
  }
  Route(now);
}

void PhoneLine::PersonLeft(Millis now) {
  // Cleared before the hang-up, so the NO CARRIER that Route may report is not queued for someone
  // who has gone.
  personHere_ = false;
  modem_.SetFarEndReachable(false);
  notes_.push_back("the person has left the caller's terminal");
  modem_.FarEndHangsUp(now);
  Route(now);
}

void PhoneLine::FromPerson(std::span<const std::uint8_t> keys, Millis now) {
  if (personHere_) modem_.FromFarEnd(keys);
  Route(now);
}

void PhoneLine::Advance(Millis now) {
  modem_.Advance(now);
  Route(now);  // which also types the script's keys due by now
}

// The earlier of the two deadlines, or nothing when neither side waits for a time.
std::optional<Millis> PhoneLine::NextDeadline() const {
  std::optional<Millis> next = modem_.NextDeadline();
  if (script_) {
    const std::optional<Millis> keys = script_->NextDeadline();
    if (keys && (!next || *keys < *next)) next = keys;
  }
  return next;
}

void PhoneLine::Route(Millis now) {
  // One pass is enough unless the script types or hangs up. Either can make the modem produce
  // more, so another pass follows.
  for (bool moved = true; moved;) {
    moved = false;
    std::vector<std::uint8_t>& toFarEnd = modem_.ToFarEnd();
    // Bytes go before events, so text the board sent ahead of a drop is shown before NO CARRIER.
    if (!toFarEnd.empty()) {
      if (keepScreen_ && (script_ || personHere_)) screen_.insert(screen_.end(), toFarEnd.begin(), toFarEnd.end());
      if (script_) {
        script_->Receive(toFarEnd, now);
      } else if (caller_ == CallerKind::kPerson && personHere_) {
        toPerson_.insert(toPerson_.end(), toFarEnd.begin(), toFarEnd.end());
      }
      // Emptied even when nobody took the bytes: what is sent to an absent person is lost, not
      // kept for their arrival.
      toFarEnd.clear();
    }
    for (const LineEvent& event : modem_.Events()) {
      switch (event.kind) {
        case LineEvent::Kind::kDropped:
          if (script_) script_->LineDropped();
          TellFarEnd("NO CARRIER");
          break;
        case LineEvent::Kind::kRinging:
          TellFarEnd("RING");
          break;
        case LineEvent::Kind::kAnswered:
          if (script_) script_->CalledBack();
          TellFarEnd("CONNECT " + event.text);
          break;
      }
    }
    modem_.Events().clear();
    for (std::string& note : modem_.Notes()) notes_.push_back("modem: " + std::move(note));
    modem_.Notes().clear();
    if (script_) {
      // Keys due now are typed at once; the script's later keys wait for Advance.
      script_->Advance(now);
      std::vector<std::uint8_t>& typed = script_->Typed();
      if (!typed.empty()) {
        modem_.FromFarEnd(typed);
        // Without this the same keys would be sent again on the next pass and the loop would not
        // end.
        typed.clear();
        moved = true;
      }
      // Looked at after the keys, so what the script typed before hanging up still reaches the
      // modem.
      if (script_->TakeHangUp()) {
        modem_.FarEndHangsUp(now);
        moved = true;
      }
      for (std::string& note : script_->Notes()) notes_.push_back(std::move(note));
      script_->Notes().clear();
    }
  }
}

}  // namespace torvik::modemsim
