// verification.h - the verifier's one object: it carries a caller from the
// board's start through the dialogue to the record handed back.
//
// A Verification is a DoorChannel: every stage writes to the caller and the
// local console at once and reads keys from either side. Its life:
//   Init()  reads the switches, the configuration and the drop file, opens the
//           channels, installs the two idle hooks (carrier and time watch, then
//           the status-line clock), starts the call timer and opens the log.
//           A failure writes its line on the local console and throws RunEnded:
//           nothing was logged and the drop file is untouched.
//   Run()   walks the stages: title, eligibility, intro, number, screening,
//           title, code, confirmation, hang-up, dial-back, final check,
//           drain. A stage or hook that ends the run has written and logged
//           its message when it throws RunEnded.
//   Done()  runs once after a completed Init, whatever the end: the Close
//           line, the channels shut down, the drop file written back whole.
// Nothing here calls exit(); the program returns the exit code.
//
// Signals: the program's handlers only set a flag; both idle hooks ask for
// it first on every run, so it is seen also while the carrier watch is out of
// the list (hang-up and dialing), and the modem reader asks on every poll.
// SIGHUP ends the run as a lost carrier; SIGTERM and SIGINT end it with
// "Ended by signal ..." on the console and in the log.
//
// A line that is gone (the device unplugged, a pty's other end closed, the
// network port's server killed) ends the run in every stage, from both hooks
// and from the modem reader, with "Line lost ..." on the console and "Line
// lost." in the log: before the hang-up as well as while dialing, where it
// would otherwise read as one silent attempt after another. Nothing is
// dialled after it and the caller's number is never listed for it.
//
// The verification number and what the caller types for it are shown on the
// screen and sent to the line, and nowhere else: no log line, no status line,
// no file holds them.
//
// The hang-up is believed only when it is seen: on a line with a carrier
// wire the carrier must drop within a few seconds of the hang-up string, or
// the run ends before anything is dialled ("Hang-up failed: carrier still
// present."), since a caller whose call was never dropped would otherwise
// pass on their own call.
//
// Lines without carrier detect (a pty, a ",local" line, a network port whose
// server has not reported the carrier by the end of the hang-up) read as
// carrier present all the time. From the hang-up until a modem result that
// connects, the verifier reads such a line as carrier lost, so the dialer
// waits for the modem's CONNECT instead of taking the idle line for a
// connection, and a call-back that never connects ends as one. Their hang-up
// cannot be seen. A caller who hangs up on such a line is known only by the
// modem's "NO CARRIER" result among the keys: the Remote channel takes it out
// of them, and the carrier watch ends the run with "Carrier lost." at the
// prompt where it came, before it can answer the prompt or count as an entry.
// Lines with a real carrier wire are read as they are.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "board/activity_log.h"
#include "board/command_line.h"
#include "board/user_record.h"
#include "board/verifier_config.h"
#include "door/door_channel.h"
#include "door/door_services.h"
#include "door/timer.h"
#include "platform/entropy.h"
#include "platform/signals.h"
#include "platform/wall_clock.h"
#include "support/pstring.h"

namespace torvik {

// "TORVIK v1.0" and the beta sign of code page 437.
inline constexpr std::string_view VersionText = "TORVIK v1.0\xE1";
inline constexpr std::string_view MakerText = "Copyright 2026 The TORVIK Project";

// The banner line the program shows before anything else.
std::string BannerText();

// The first tick at which the status clock, now showing shown seconds (more
// than 0) of callTimer, shows one second less: when it next needs drawing.
std::int32_t NextStatusClockTick(const Timer& callTimer, std::int32_t shown);

class Verification : public DoorChannel {
 public:
  // Where the hooks learn of a signal that arrived: the signal number or 0.
  using SignalSource = int (*)();
  // Where MakeCode takes the seed of its draw.
  using SeedSource = std::uint64_t (*)();
  // Where the call-back budget takes today: a julian day of the local calendar.
  using DaySource = std::int32_t (*)();

  Verification(DoorServices& services, std::vector<std::string> arguments);
  ~Verification() override;

  void Init();
  void Run();
  void Done() override;
  // After Done: false when the drop file could not be written (exit code 1).
  bool DropFileWritten() const noexcept { return dropFileWritten_; }

  // Tests hand in their own; nullptr looks for no signal at all.
  void SetSignalSource(SignalSource source) noexcept { pendingSignal_ = source; }
  // Tests hand in a fixed seed, so that they know the code.
  void SetSeedSource(SeedSource source) noexcept { seedSource_ = source; }
  // Tests hand in the day they need (one day, then the next).
  void SetDaySource(DaySource source) noexcept { daySource_ = source; }

  // --- stages, in Run's order (each may end the run by throwing RunEnded)
  void ShowTitle();
  void CheckEligible();
  void ShowIntro();
  void AskNumber();
  void ScreenNumber();
  void MakeCode();
  void ConfirmCode();
  void HangUp();
  void DialBack();
  void VerifyCode();
  void DrainLine();

  // --- the dialogue's own operations
  // Brings number into the form 1-AAA-EEE-NNNN; false (number unchanged) when
  // its digits are not 7, 10, or 11 beginning with 1.
  bool NormaliseNumber(PString& number);
  // PW_ATTEMPTS tries (at least one) at typing Code; true when one matched.
  bool AskCode();
  void Passed();
  void Failed();
  void PressEnterTo(const PString& what);
  void PressEnterOrEsc(const PString& what);

  // --- the modem reader: the line itself, no idle hooks
  enum class ModemRead {
    kByte,      // a byte was received
    kCarrier,   // carrier present and nothing waiting
    kTimedOut,  // the timer ran out
  };
  struct ModemChar {
    ModemRead outcome = ModemRead::kTimedOut;
    std::uint8_t byte = 0;
  };
  // Sleeps in the waiter until a byte, the carrier or the timer's end; the
  // outcome is also in FossilLastStatus (bit 15 set: timed out).
  ModemChar ReadModemChar(std::uint16_t port, Timer& timer);
  // One result line of at most 255 characters, the whole line bounded by
  // seconds; "TIME OUT" or "CARRIER DETECTED" when none came.
  PString ReadModemLine(std::uint16_t port, double seconds);
  // The port's status as the dialogue reads it: FossilStatus, with the
  // carrier taken away on a line without carrier detect between the hang-up
  // and the connection, and once the modem has said NO CARRIER among its keys.
  std::uint16_t RemoteStatus(std::uint16_t port);
  // After the hang-up string, on a line with a carrier wire: returns once the
  // carrier is down; still up after a few seconds, the run ends ("Hang-up
  // failed: carrier still present."), since a call-back could not be told
  // from the caller's own call.
  void AwaitHangUp();
  // LD_ATTEMPTS for a toll call, LOCAL_ATTEMPTS otherwise.
  std::uint16_t DialLimit() const;

  // --- number lists and user file, on the files named by the configuration
  void TranslateNumber(PString& number);
  bool IsUnwanted(const PString& number);
  bool IsTollCall(const PString& number);
  void AddToUnwanted(const PString& number);
  bool FindDuplicatePhone(const PString& number);

  // --- the daily call-back budget, shared by every node (board/callback_budget.h);
  // with DAILY_NUMBER_LIMIT and DAILY_TOLL_LIMIT both 0 nothing is read or written
  // In the screening, once TollCall is known: false, logged, when the
  // number's call-backs or the board's toll call-backs are spent today.
  bool WithinCallBackBudget();
  // Before the first dial: the call-back counted. The run ends, with nothing
  // dialled, when another node spent the budget since the screening, or the
  // count cannot be kept (a budget that cannot be counted bounds nothing).
  void CountCallBack();

  // --- idle hooks
  void WatchCarrierAndTime();
  void ShowStatusClock();

  void LogLine(std::string_view text);

  // The completed names and paths, as the sysop would write them.
  std::string DropFilePath() const;
  std::string UserFilePath() const;
  std::string ListPath(const PString& listName) const;
  PString ScreenPath(const PString& screenName) const { return Config.TRK_DIR + screenName; }

  // --- fields
  UserRecord User;
  std::uint8_t Node = 0;
  Timer CallTimer;
  bool TollCall = false;
  ActivityLog Log;
  PString Number;
  PString Code;

  VerifierConfig Config;
  PString StatusLine;
  std::int32_t LastShownSeconds = 0;

 private:
  [[noreturn]] void EndRun();
  // The message, and under it our own line of advice when there is one.
  [[noreturn]] void FailStart(std::string_view message, std::string_view advice = {});
  // The process may open no more files: logged and shown on the console, then the end.
  [[noreturn]] void EndOutOfDescriptors(const std::string& dosName);
  void CheckSignals();
  void EndIfLineGone();                                 // ends the run when the caller's line is gone
  std::string LogText(std::string_view opening) const;  // the Open or Close line

  std::vector<std::string> arguments_;
  CommandLine line_;
  SignalSource pendingSignal_ = &PendingSignal;
  SeedSource seedSource_ = &RunSeed;
  DaySource daySource_ = &Today;
  bool carrierFollowsResults_ = false;  // see "Lines without carrier detect" above
  bool initialized_ = false;
  bool done_ = false;
  bool dropFileWritten_ = true;
};

// Init, Run and Done as the program runs them: the exit code for the board
// (0 when every stage ran, 1 on every other end).
int RunVerification(Verification& verification);

}  // namespace torvik
