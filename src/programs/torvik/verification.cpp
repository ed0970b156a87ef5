// verification.cpp - the spine: start-up, the stage order, the end, the hooks.
#include "programs/torvik/verification.h"

#include <algorithm>
#include <cmath>
#include <csignal>
#include <limits>
#include <utility>

#include "board/drop_file.h"
#include "board/node_names.h"
#include "platform/serial/fossil.h"
#include "platform/wall_clock.h"
#include "programs/torvik/run_end.h"
#include "support/dates.h"

namespace torvik {

namespace {

constexpr unsigned kStatusLineWidth = 79;  // the screen's last column is never written
constexpr unsigned kStatusNameColumn = 2;
constexpr unsigned kStatusTimeColumn = 71;
constexpr int kStatusRow = kScreenRows;
constexpr int kDialogueLastRow = kScreenRows - 1;
constexpr std::uint8_t kStatusAttribute = 0x70;  // black on light grey
constexpr std::string_view kStatusTimePicture = "HH:MM:SS";
constexpr double kSecondsPerMinute = 60.0;

constexpr std::string_view kCarrierLostNotice = "Carrier lost ...";
constexpr std::string_view kCarrierLostEvent = "Carrier lost.";
constexpr std::string_view kTimeLimitNotice = "Time limit ...";
constexpr std::string_view kTimeLimitEvent = "Time limit.";
constexpr std::string_view kLineLostNotice = "Line lost ...";
constexpr std::string_view kLineLostEvent = "Line lost.";

std::string SignalEndText(int signal) {
  const char* name = signal == SIGTERM ? "SIGTERM" : signal == SIGINT ? "SIGINT" : nullptr;
  if (name != nullptr) return std::string("Ended by signal ") + name + ".";
  return "Ended by signal " + std::to_string(signal) + ".";
}

}  // namespace

std::string BannerText() { return std::string(VersionText) + ", " + std::string(MakerText); }

Verification::Verification(DoorServices& services, std::vector<std::string> arguments)
    : DoorChannel(services), arguments_(std::move(arguments)) {}

Verification::~Verification() {
  // An end that bypassed the program's own Done still hands the record back.
  try {
    Done();
  } catch (...) {
  }
}

void Verification::FailStart(std::string_view message, std::string_view advice) {
  // Names and tokens from the configuration are drawn, not obeyed.
  services_.console.PutGlyphLine(message);
  if (!advice.empty()) services_.console.PutGlyphLine(advice);
  DoorChannel::Done();  // a line opened before the failure is released
  throw RunEnded{kExitRefused};
}

void Verification::EndRun() { throw RunEnded{kExitRefused}; }

std::string Verification::DropFilePath() const { return Config.MAX_DIR.str() + Config.DROPFILE.str(); }
std::string Verification::UserFilePath() const { return Config.MAX_DIR.str() + Config.USERFILE.str(); }
std::string Verification::ListPath(const PString& listName) const { return Config.TRK_DIR.str() + listName.str(); }

void Verification::Init() {
  CommandLineResult parsed = ParseCommandLine(arguments_);
  if (parsed.invalidParameter) {
    FailStart(InvalidParameterMessage(*parsed.invalidParameter), SeparatedValueHint(arguments_, parsed.invalidIndex));
  }
  line_ = parsed.line;
  Node = line_.node;
  if (line_.configFileName) Config.ConfigFileName = *line_.configFileName;

  ConfigResult config = ReadConfig(Config, TodayDate());
  if (config.status == ConfigStatus::kCannotOpen) {
    FailStart(ConfigErrorMessage(config, Config.ConfigFileName), ConfigOpenAdvice(Config.ConfigFileName));
  }
  if (config.status != ConfigStatus::kRead) FailStart(ConfigErrorMessage(config, Config.ConfigFileName));

  CompleteNodeNames(Config.DROPFILE, Config.LOGFILE, Node);

  // The board's users must never be written over with one caller's record.
  if (DropFileIsUserFile(DropFilePath(), UserFilePath())) {
    FailStart(DropFileIsUserFileMessage(DropFilePath(), UserFilePath()));
  }
  DropFileStatus drop = ReadDropFile(DropFilePath(), User);
  if (drop != DropFileStatus::kRead) FailStart(DropFileMessage(drop, DropFilePath()));

  if (!DoorChannel::Init(line_.port, line_.keepLine != 0, line_.speed, User.Emulation())) {
    FailStart(kFossilNotResponding, LineOpenError());
  }

  StatusLine = PadLeft(PString(), kStatusLineWidth, ' ');
  OverwriteAt(StatusLine, User.NameIn30Columns(), kStatusNameColumn);
  AddIdleHook(MemberIdleHook<&Verification::WatchCarrierAndTime>(*this));
  AddIdleHook(MemberIdleHook<&Verification::ShowStatusClock>(*this));

  StartTimer(CallTimer, static_cast<double>(User.MinutesLeft()) * kSecondsPerMinute, services_.clock);

  if (!Log.Open(Config.LOGFILE.view())) FailStart(LogOpenMessage(Config.LOGFILE.view()));
  initialized_ = true;
  LogLine(LogText("Open "));
}

void Verification::Run() {
  ShowTitle();
  CheckEligible();
  ShowIntro();
  AskNumber();
  ScreenNumber();
  ShowTitle();
  MakeCode();
  ConfirmCode();
  HangUp();
  DialBack();
  VerifyCode();
  DrainLine();
}

int RunVerification(Verification& verification) {
  try {
    verification.Init();
  } catch (const RunEnded& end) {
    return end.exitCode;  // nothing to hand back: the drop file was not taken
  }
  int exitCode = kExitCompleted;
  try {
    verification.Run();
  } catch (const RunEnded& end) {
    exitCode = end.exitCode;
  }
  verification.Done();
  if (!verification.DropFileWritten()) exitCode = kExitRefused;
  return exitCode;
}

void Verification::Done() {
  if (!initialized_ || done_) {
    DoorChannel::Done();
    return;
  }
  done_ = true;
  Log.Close(LogText("Close "));
  DoorChannel::Done();
  const DropWriteStatus written = WriteDropFile(DropFilePath(), User);
  if (written != DropWriteStatus::kWritten) {
    dropFileWritten_ = false;
    services_.console.PutGlyphLine(DropWriteMessage(written, DropFilePath()));
  }
}

std::string Verification::LogText(std::string_view opening) const {
  return std::string(opening) + std::string(VersionText) + ", " + User.UserName().str() + " (Priv " +
         LongToStr(User.Priv()).str() + ")";
}

void Verification::LogLine(std::string_view text) { Log.Line(text); }

void Verification::CheckSignals() {
  if (pendingSignal_ == nullptr) return;
  int signal = pendingSignal_();
  if (signal == 0) return;
  Console& console = services_.console;
  if (signal == SIGHUP) {
    // The line hung up under us: the same end as a carrier that dropped.
    console.PutLine("");
    console.PutLine(kCarrierLostNotice);
    LogLine(kCarrierLostEvent);
  } else {
    std::string text = SignalEndText(signal);
    console.PutLine("");
    console.PutLine(text);
    LogLine(text);
  }
  EndRun();
}

void Verification::EndIfLineGone() {
  if (!LineGone()) return;
  Console& console = services_.console;
  console.PutLine("");
  console.PutLine(kLineLostNotice);
  LogLine(kLineLostEvent);
  EndRun();
}

void Verification::WatchCarrierAndTime() {
  CheckSignals();
  // A gone line has no carrier either: it is told apart, since no caller hung up.
  EndIfLineGone();
  Console& console = services_.console;
  // The driver is asked even without a line, but only a real line can lose
  // its carrier: a local start must reach the eligibility test.
  const bool carrier = (RemoteStatus(Remote.Port) & kStatusCarrier) != 0 || Remote.Port == kNoRemotePort;
  if (!carrier) {
    console.PutLine("");
    console.PutLine(kCarrierLostNotice);
    LogLine(kCarrierLostEvent);
    EndRun();
  }
  if (TimerExpired(CallTimer, services_.clock)) {
    console.PutLine("");
    console.PutLine(kTimeLimitNotice);
    LogLine(kTimeLimitEvent);
    EndRun();
  }
  services_.waiter.WakeBy(CallTimer.Deadline);
}

std::int32_t NextStatusClockTick(const Timer& callTimer, std::int32_t shown) {
  // The clock shows round((Deadline - now) / 18.2064699) and turns to shown - 1
  // at the first tick at which that falls below shown - 0.5.
  const double turn = std::floor(static_cast<double>(callTimer.Deadline) - kTicksPerSecond * (shown - 0.5)) + 1;
  constexpr double kHighest = std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(std::min(turn, kHighest));
}

void Verification::ShowStatusClock() {
  // Like the signal, a gone line is seen while the carrier watch is out of the list.
  CheckSignals();
  EndIfLineGone();
  // A pipe or a file has no row 25: the status line would land in the dialogue's text.
  if (services_.console.PlainOutput()) return;
  double left = std::round(SecondsLeft(CallTimer, services_.clock));
  // Past zero (while dialing, with the watch out of the list) there is no
  // time left to show: 00:00:00, not the day's end that TimeToStr makes of it.
  constexpr double kLowest = 0;
  constexpr double kHighest = std::numeric_limits<std::int32_t>::max();
  std::int32_t seconds = static_cast<std::int32_t>(left < kLowest ? kLowest : left > kHighest ? kHighest : left);
  // The door need not wake before the clock turns: once a second, or never at 00:00:00.
  if (seconds > 0) services_.waiter.WakeBy(NextStatusClockTick(CallTimer, seconds));
  if (seconds == LastShownSeconds) return;
  LastShownSeconds = seconds;
  OverwriteAt(StatusLine, TimeToStr(seconds, PString(kStatusTimePicture)), kStatusTimeColumn);

  Console& console = services_.console;
  const int column = console.CursorColumn();
  const int row = console.CursorRow();
  console.SetWindow(TextWindow{1, kStatusRow, kScreenColumns, kStatusRow});
  console.SetAttribute(kStatusAttribute);
  // The name is the record's: a CR or a BS in it is drawn, and cannot move
  // the line's text over itself.
  console.PutGlyphs(StatusLine.view());
  console.SetAttribute(Attr);
  console.SetWindow(TextWindow{1, 1, kScreenColumns, kDialogueLastRow});
  console.MoveCursor(column, row);
}

}  // namespace torvik
