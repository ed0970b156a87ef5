// verification_prompts.cpp - the title, the eligibility test and the two
// "Press ENTER" prompts of the dialogue.
#include <string>

#include "programs/torvik/dialogue_colours.h"
#include "programs/torvik/run_end.h"
#include "programs/torvik/verification.h"
#include "support/ascii.h"

namespace torvik {

namespace {}  // namespace

void Verification::ShowTitle() {
  ClearScreen();
  WriteCoded(PString(Colour(kWhite) + std::string(VersionText) + ", "));
  WriteCodedLine(PString(Colour(kYellow) + "Maximus-CBCS v3.00 Call Back Verifier"));
  WriteCodedLine(PString(Colour(kLightGreen) + std::string(MakerText)));
  WriteCodedLine(PString());
}

// Returns only for a caller who may go on. Either refusal waits for ENTER and ends the run here,
// so there is no result to test.
void Verification::CheckEligible() {
  const char* event = nullptr;
  const char* shown = nullptr;
  // The test includes PASS_PRIV itself because Passed grants exactly that value. It comes first,
  // so a verified user at the local console is told of the access, not of the console.
  if (User.Priv() >= Config.PASS_PRIV) {
    event = "Denied verification: Already verified.";
    shown = "You already have verified access.";
  } else if (Remote.Port == kNoRemotePort) {
    event = "Denied verification: Local console.";
    shown = "Verification denied from a local console.";
  } else {
    return;
  }
  LogLine(event);
  WriteCodedLine(PString(Colour(kLightRed) + shown));
  WriteCodedLine(PString(Colour(kWhite)));
  PressEnterTo("return to system");
  EndRun();
}

// Drops every key but ENTER, ESC too: its callers end the run next, so nothing is left to abort.
void Verification::PressEnterTo(const PString& what) {
  WriteRaw(PString("Press ENTER to " + what.str() + " ... "));
  while (ReadKey() != kCarriageReturn) {
  }
  WriteRawLine(PString());
}

// Coming back means ENTER was pressed, as ESC ends the run in here. HangUp counts on that before
// it drops the line.
void Verification::PressEnterOrEsc(const PString& what) {
  WriteRaw(PString("Press ENTER to " + what.str() + ", or ESC to abort ... "));
  for (;;) {
    std::uint8_t key = ReadKey();
    if (key == kEscape) {
      LogLine("User aborted verification.");
      WriteRawLine("abort.");
      EndRun();
    }
    if (key == kCarriageReturn) break;
  }
  WriteRawLine(PString());
}

}  // namespace torvik
