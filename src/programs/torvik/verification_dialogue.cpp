// verification_dialogue.cpp - the conversation with the caller: the intro,
// the telephone number and its screening, the verification number shown and
// typed back, the final check after the call-back and the pass or failure.
#include <string>

#include "platform/serial/fossil.h"
#include "programs/torvik/code_draw.h"
#include "programs/torvik/dialogue_colours.h"
#include "programs/torvik/run_end.h"
#include "programs/torvik/verification.h"

namespace torvik {
namespace {

constexpr std::uint8_t kNumberFieldCells = 20;
constexpr std::uint8_t kCodeFieldCells = 4;

// Digit counts of the three accepted forms: a local number, area code and
// number, and the same behind the long-distance 1.
constexpr std::size_t kLocalDigits = 7;
constexpr std::size_t kAreaDigits = 10;
constexpr std::size_t kFullDigits = 11;
constexpr char kLongDistance = '1';

constexpr double kDrainPauseSeconds = 2.0;

// A caller who keeps typing numbers that are no number (Enter again and
// again, a script) would grow the log by a line an entry for as long as the
// call lasts. No honest caller is refused this many times in a row: the run
// ends, logged.
constexpr int kRefusedNumbersCap = 20;
constexpr char kRefusedNumbersEvent[] = "No valid number after 20 entries.";

}  // namespace

void Verification::ShowIntro() {
  ShowFile(ScreenPath(Config.INTRO));
  WriteCoded(PString(Colour(kYellow) + "System's local area code: "));
  WriteCodedGlyphs(PString(Colour(kWhite)), Config.LOCAL_AREA);
  WriteCodedLine(PString());
  WriteCodedLine(PString());
}

void Verification::AskNumber() {
  WriteCoded(PString(Colour(kLightGrey) + "Enter your telephone number: " + Colour(kWhite)));
  Number = User.Phone();
  // A refused number gets no message: the field is offered again as typed.
  int refused = 0;
  for (;;) {
    ReadLine(Number, kNumberFieldCells);
    LogLine("User supplied number: " + Number.str());
    if (NormaliseNumber(Number)) break;
    if (++refused == kRefusedNumbersCap) {
      LogLine(kRefusedNumbersEvent);
      WriteCodedLine(PString());
      WriteCodedLine(PString(Colour(kLightRed) + kRefusedNumbersEvent));
      EndRun();
    }
  }
  WriteCodedLine(PString());
}

bool Verification::NormaliseNumber(PString& number) {
  PString digits = DigitsOnly(number);
  if (digits.size() == kLocalDigits) digits = Config.LOCAL_AREA + digits;
  if (digits.size() == kAreaDigits) digits = PString(std::string(1, kLongDistance)) + digits;
  if (digits.size() != kFullDigits || digits[0] != kLongDistance) return false;
  const std::string_view d = digits.view();
  number = PString(std::string(d.substr(0, 1)) + "-" + std::string(d.substr(1, 3)) + "-" + std::string(d.substr(4, 3)) +
                   "-" + std::string(d.substr(7, 4)));
  return true;
}

void Verification::ScreenNumber() {
  WriteCodedLine(PString());
  TranslateNumber(Number);
  // A refused number goes back to the board in VerifiedPhone.
  auto refuse = [this](const PString& screen) {
    User.SetVerifiedPhone(Number);
    ShowFile(ScreenPath(screen));
    WriteCoded(PString(Colour(kWhite)));
    PressEnterTo("return to system");
    EndRun();
  };
  if (IsUnwanted(Number)) refuse(Config.DENY);
  if (Config.CHECK_DUPES && FindDuplicatePhone(Number)) refuse(Config.DUPE);
  TollCall = IsTollCall(Number);
  if (!WithinCallBackBudget()) refuse(Config.DENY);
  LogLine("Accepted number.");
  // The number may hold what a translation put in it.
  WriteCodedGlyphs(PString(Colour(kYellow) + "Number to be dialed: " + Colour(kWhite)), Number);
  WriteCodedLine(PString());
  WriteCodedLine(PString());
  PressEnterOrEsc("continue");
}

void Verification::MakeCode() {
  // A fresh seed for every run: two nodes started in the same second must
  // not show the same number.
  const std::uint64_t seed = seedSource_();
  ShowFile(ScreenPath(Config.PASSCODE));
  Code = DrawCode(seed);
  LogLine("Password generated.");  // the event, never the number
  WriteCoded(PString(Colour(kYellow) + "Write this number down: "));
  SetColour(kBlinkingWhite);
  WriteCoded("> ");
  WriteCoded(PString(Colour(kWhite) + Code.str()));
  SetColour(kBlinkingWhite);
  WriteCodedLine(PString(" <" + Colour(kWhite)));
  WriteCodedLine(PString());
  PressEnterOrEsc("continue");
}

void Verification::ConfirmCode() {
  ShowTitle();
  if (AskCode()) return;
  WriteCoded(PString(Colour(kWhite)));
  PressEnterTo("return to system");
  EndRun();
}

bool Verification::AskCode() {
  // Counted wider than PW_ATTEMPTS itself: 255 tries must end after the 255th.
  unsigned tries = 1;
  PString entry;
  for (;;) {
    entry.clear();
    WriteCoded(PString(Colour(kLightGrey) + "Enter your verification number: " + Colour(kWhite)));
    ReadLine(entry, kCodeFieldCells);
    LogLine("User supplied password.");  // the entry, never what was typed
    if (entry == Code) {
      WriteCodedLine(PString());
      break;
    }
    WriteCodedLine(PString(entry.str() + Colour(kLightRed) + " incorrect."));
    ++tries;
    if (tries > Config.PW_ATTEMPTS) break;
  }
  WriteCodedLine(PString());
  return entry == Code;
}

void Verification::VerifyCode() {
  WriteCoded(PString(Colour(kLightCyan) + "You have " + Colour(kWhite) + LongToStr(Config.VERIFY_TIME).str()));
  WriteCoded(PString(Colour(kLightCyan) + " seconds and " + Colour(kWhite) + LongToStr(Config.PW_ATTEMPTS).str()));
  WriteCodedLine(PString(Colour(kLightCyan) + " tries to make a valid entry ..."));
  WriteCodedLine(PString());
  if (AskCode()) {
    Passed();
  } else {
    Failed();
  }
}

void Verification::Passed() {
  LogLine("Verification passed.");
  ShowFile(ScreenPath(Config.PASS));
  User.SetPriv(Config.PASS_PRIV);
  User.SetXpFlag(Config.PASS_XPFLAG);
  User.SetXpMins(Config.PASS_XPMINS);
  User.SetXpDate(Config.PASS_XPDATE);
  User.SetXpPriv(Config.PASS_XPPRIV);
  User.SetVerifiedPhone(Number);
}

void Verification::Failed() {
  LogLine("Verification failed.");
  ShowFile(ScreenPath(Config.FAIL));
}

void Verification::DrainLine() {
  // Until everything sent to the caller has left the port; the hooks run on
  // every poll, and the waiter sleeps between polls until the line's output
  // has gone, so the drain ends within moments of the last byte.
  for (;;) {
    RunIdleHooks();
    if ((FossilStatus(Remote.Port) & kStatusOutputEmpty) != 0) break;
    services_.waiter.WakeWhenSent();
    services_.waiter.Idle();
  }
  Wait(kDrainPauseSeconds);
}

}  // namespace torvik
