// verification_dialing.cpp - the hang-up, the call-back and the modem reader.
//
// HangUp announces the call-back, drains the line, takes the carrier watch
// out of the hook list and hangs the modem up. DialBack resets the line and
// dials up to the dial limit, reading and classifying the modem's result
// lines; once dialing is over the watch goes back in behind the clock, on a
// timer of VERIFY_TIME seconds, and ends the run at once when no call-back
// connected. The modem reader works on the port itself, without the idle
// hooks, and sleeps in the waiter between its polls.
#include <string>

#include "platform/console/console.h"
#include "platform/serial/fossil.h"
#include "programs/torvik/dialogue_colours.h"
#include "programs/torvik/modem_response.h"
#include "programs/torvik/run_end.h"
#include "programs/torvik/verification.h"

namespace torvik {
namespace {

// Before every dial: half a second, DTR down, half a second, DTR up, three
// seconds for the modem to come back to its commands.
constexpr char kLineReset[] = "`v`^~~~";

// A modem hangs up within moments of DTR dropping (&D2) or of ATH0 after the
// escape; one that ends an error-corrected call first exchanges a disconnect
// with the far end, which takes a second or two. A carrier still up after
// this is a call that was never dropped.
constexpr double kHangUpGraceSeconds = 5.0;
constexpr char kHangUpFailedEvent[] = "Hang-up failed: carrier still present.";

constexpr double kAfterDialSeconds = 1.0;
constexpr double kBeforeHangUpSeconds = 1.0;
constexpr double kAfterConnectSeconds = 2.0;

// A line that never gives a dial tone would keep the dialer redialing for
// ever: after this many "NO DIAL" answers in a row the attempt is spent.
constexpr int kNoDialToneCap = 10;
constexpr char kNoDialToneEvent[] = "No dial tone after 10 tries.";
// Lines that are no result (RING, OK, echoes) are read past within an
// attempt, each with its own DIAL_DELAY, so a modem or a line that never stops
// sending them would hold one attempt for ever. No modem sends this many
// before its result (one RINGING a ring until its own answer timeout, a few
// CARRIER and PROTOCOL lines before CONNECT): the attempt is spent.
constexpr int kLinesWithoutResultCap = 64;
constexpr char kLinesWithoutResultEvent[] = "No modem result after 64 lines.";
// A call-back that failed only for want of a dial tone says nothing of the
// number: the board's own line is down, and the caller stays off the list.
constexpr char kNotAddedEvent[] = "No dial tone: number not added to unwanted file.";

bool IsLineEnd(std::uint8_t byte) { return byte == kCarriageReturn || byte == kLineFeed; }

}  // namespace

std::uint16_t Verification::DialLimit() const { return TollCall ? Config.LD_ATTEMPTS : Config.LOCAL_ATTEMPTS; }

std::uint16_t Verification::RemoteStatus(std::uint16_t port) {
  std::uint16_t status = FossilStatus(port);
  // The modem's NO CARRIER among the keys is the only word a line without
  // carrier detect gives of a caller who hung up.
  if (carrierFollowsResults_ || Remote.NoCarrierSeen()) {
    status = static_cast<std::uint16_t>(status & ~kStatusCarrier);
    FossilLastStatus = status;
  }
  return status;
}

void Verification::HangUp() {
  ShowTitle();
  ShowFile(ScreenPath(Config.READY));
  WriteCodedLine(PString(Colour(kLightGreen) + "This system is now ready to hang up and call you back."));
  WriteCodedLine(PString());
  WriteCoded(PString(Colour(kYellow) + "TRK will make " + Colour(kWhite)));
  WriteCoded(LongToStr(DialLimit()));
  WriteCodedLine(PString(Colour(kYellow) + " attempts to reconnect."));
  WriteCodedLine(PString(Colour(kWhite)));
  PressEnterOrEsc("hang up");
  WriteCodedLine(PString());
  WriteCoded("Hanging up ... ");
  LogLine("Hang up.");
  DrainLine();
  // The carrier is about to drop on purpose: that ends nothing now.
  RemoveIdleHook(MemberIdleHook<&Verification::WatchCarrierAndTime>(*this));
  Wait(kBeforeHangUpSeconds);
  Remote.SendModemString(Config.DIAL_HANGUP);
  // Remote runs none of our hooks, and a signal or a gone line cuts its
  // string short: act on it here.
  CheckSignals();
  EndIfLineGone();
  // Known only now: a network port's server may never have reported a carrier.
  carrierFollowsResults_ = !LineHasCarrierWire(Remote.Port);
  if (!carrierFollowsResults_) AwaitHangUp();
  Local.WriteCodedLine(PString());
}

void Verification::AwaitHangUp() {
  // A modem that ignores DTR (&D0) and missed the escape keeps the caller's
  // call up; the dial would then read that call's carrier as the call-back
  // connecting, and pass a caller who was never called. The carrier must be
  // seen to drop before anything is dialled.
  const std::uint16_t port = Remote.Port;
  Timer grace;
  StartTimer(grace, kHangUpGraceSeconds, services_.clock);
  while ((FossilStatus(port) & kStatusCarrier) != 0) {
    if (TimerExpired(grace, services_.clock)) {
      Console& console = services_.console;
      console.PutLine("");
      console.PutLine(kHangUpFailedEvent);
      LogLine(kHangUpFailedEvent);
      EndRun();
    }
    RunIdleHooks();  // the status clock
    CheckSignals();
    EndIfLineGone();
    services_.waiter.WakeBy(grace.Deadline);
    services_.waiter.Idle();
  }
}

void Verification::DialBack() {
  CountCallBack();
  const std::uint16_t limit = DialLimit();
  std::int16_t attempt = 1;
  int noDialTone = 0;  // "NO DIAL" answers in a row
  // An attempt got past the dial tone to the number: busy, no carrier, no
  // answer, or a connection that did not hold.
  bool numberAnswered = false;
  DialState state = DialState::kCountedFailure;
  const std::uint16_t port = Remote.Port;
  do {
    Remote.SendModemString(kLineReset);
    CheckSignals();
    EndIfLineGone();
    Local.WriteCodedGlyphs("Dialing ", PString(Number.str() + " ... "));
    Remote.SendModemString(Config.DIAL_PREFIX + Number + Config.DIAL_SUFFIX);
    CheckSignals();
    EndIfLineGone();
    LogLine("Attempt " + LongToStr(static_cast<std::uint16_t>(attempt)).str() + ": Dialing ...");
    Wait(kAfterDialSeconds);
    FossilPurgeInput(port);  // the modem's echo of the command
    PString response;
    int linesRead = 0;
    do {
      response = ReadModemLine(port, Config.DIAL_DELAY);
      if (Config.LOG_RESPONSE) LogLine("Response: " + response.str());
      state = ClassifyResponse(response);
      if (state == DialState::kReadAnotherLine && ++linesRead == kLinesWithoutResultCap) {
        LogLine(kLinesWithoutResultEvent);
        state = DialState::kCountedFailure;
      }
    } while (state == DialState::kReadAnotherLine);
    // A connection: from here on the line's carrier reads as it is.
    if (state == DialState::kFinished) carrierFollowsResults_ = false;
    Local.WriteCodedLine(PrintableResponse(response));
    if (state != DialState::kUncountedRedial) {
      numberAnswered = true;
    } else if (++noDialTone == kNoDialToneCap) {
      LogLine(kNoDialToneEvent);
      state = DialState::kCountedFailure;
    }
    if (state == DialState::kCountedFailure) {
      noDialTone = 0;
      ++attempt;
    }
    if (attempt > static_cast<std::int32_t>(limit)) state = DialState::kFinished;
  } while (state != DialState::kFinished);

  Wait(kAfterConnectSeconds);
  Remote.PurgeInput();  // the rest of the modem's result, and the caller's keys
  User.SetMinutesLeft(0);
  StartTimer(CallTimer, Config.VERIFY_TIME, services_.clock);
  AddIdleHook(MemberIdleHook<&Verification::WatchCarrierAndTime>(*this));
  if ((RemoteStatus(port) & kStatusCarrier) == 0) {
    if (Config.ADD_NONCONNECT || TollCall) {
      if (numberAnswered) {
        AddToUnwanted(Number);
      } else {
        LogLine(kNotAddedEvent);
      }
    }
    // Its screen runs the hooks first: the watch finds no carrier and ends the run.
    Failed();
  }
  ShowTitle();
}

Verification::ModemChar Verification::ReadModemChar(std::uint16_t port, Timer& timer) {
  for (;;) {
    // Not a hook: a signal must still end a dial that waits on a silent
    // modem, and a gone line a dial that can never be answered.
    CheckSignals();
    const std::uint16_t status = RemoteStatus(port);
    EndIfLineGone();
    if ((status & kStatusDataReady) != 0) {
      const std::uint8_t byte = FossilReceive(port);
      RemoteStatus(port);
      FossilLastStatus = static_cast<std::uint16_t>(FossilLastStatus & ~kStatusTimedOut);
      return ModemChar{ModemRead::kByte, byte};
    }
    if ((status & kStatusCarrier) != 0) return ModemChar{ModemRead::kCarrier};
    if (TimerExpired(timer, services_.clock)) {
      FossilLastStatus = static_cast<std::uint16_t>(FossilLastStatus | kStatusTimedOut);
      return ModemChar{ModemRead::kTimedOut};
    }
    services_.waiter.WakeBy(timer.Deadline);
    services_.waiter.Idle();
  }
}

PString Verification::ReadModemLine(std::uint16_t port, double seconds) {
  Timer timer;
  StartTimer(timer, seconds, services_.clock);  // bounds the whole line, not each byte
  ModemChar read = ReadModemChar(port, timer);
  while (read.outcome == ModemRead::kByte && IsLineEnd(read.byte)) read = ReadModemChar(port, timer);
  PString line;
  while (read.outcome == ModemRead::kByte && !IsLineEnd(read.byte)) {
    line.push_back(static_cast<char>(read.byte));  // beyond the 255th, dropped
    read = ReadModemChar(port, timer);
  }
  if (!line.empty()) return line;
  if ((FossilLastStatus & kStatusTimedOut) != 0) return kTimedOutResponse;
  return kCarrierResponse;
}

}  // namespace torvik
