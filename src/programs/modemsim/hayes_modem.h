// hayes_modem.h - a simulated Hayes-compatible modem: its command
// interpreter, its result codes and the state of its telephone line, as a
// machine on bytes and time.
//
// Pure: what the DTE (the computer's serial port) sends, DTR, and what the
// far end of the line does go in with the time they happen (milliseconds on
// a monotonic clock); out come the bytes for the DTE, the bytes for the far
// end, the line's events and notes for the sysop. NextDeadline says when the
// modem next wants Advance; nothing here reads a clock or touches a socket.
//
// The modem starts as a real one set to E1 V1 Q0 &C1 &D2, or with the stored
// profile it is given (ProfileOf: &D0 for a modem that ignores DTR, S12 for
// another guard time), which ATZ comes back to (&F to the factory's): in
// command state
// it echoes what it gets and takes "AT" command lines ended by CR (S3),
// edited with backspace (S5), "A/" repeating the last one, and answers each
// with OK or ERROR. Carrier detect is on only while a connection is up
// (&C1); a DTR drop hangs up (&D2). Online, everything goes to the far end,
// and the escape "+++" (S2) with a guard time (S12) of silence before and
// after it returns to command state with the connection kept (ATO goes back,
// ATH hangs up). A dial (ATD) is answered as the dial plan says for that
// attempt, the last answer repeating for every dial after it; a key from the
// DTE or a DTR drop while dialing abandons the call.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace torvik::modemsim {

using Millis = std::int64_t;

// How the far end answers one dial.
struct DialAnswer {
  enum class Result : std::uint8_t {
    kConnect,      // CONNECT and a rate; the line is up
    kBusy,         // BUSY
    kNoCarrier,    // NO CARRIER: rang, no modem answered
    kNoDialtone,   // NO DIALTONE
    kNoAnswer,     // NO ANSWER
    kError,        // ERROR
    kSilent,       // nothing at all, until the dial is abandoned
    kCarrierOnly,  // the line comes up without any result text
  };
  // Lines the modem says before its result, spread over the delay.
  enum class Chatter : std::uint8_t { kRing, kOk, kEcho };

  Result result = Result::kConnect;
  std::string rate;  // CONNECT's rate text ("14400/ARQ"); empty: the DTE rate
  Millis afterMs = 3000;
  std::vector<Chatter> chatter;
};

// What the far end of the line learns.
struct LineEvent {
  enum class Kind : std::uint8_t {
    kDropped,   // the modem hung up on a connection
    kRinging,   // a dial rings the far end's telephone
    kAnswered,  // the dial connected; text holds the rate
  };
  Kind kind;
  std::string text;
};

// The modem's settings: its S-registers and switches.
struct ModemSettings {
  bool echo = true;          // E1
  bool verbose = true;       // V1
  bool quiet = false;        // Q0
  std::uint8_t dcdMode = 1;  // &C1: carrier detect follows the carrier
  std::uint8_t dtrMode = 2;  // &D2: a DTR drop hangs up
  std::uint8_t registers[256] = {};
  ModemSettings();
};

class HayesModem {
 public:
  static constexpr std::size_t kMaxCommandLine = 40;  // characters after AT, as a Hayes modem keeps

  // startConnected: a call is up when the modem starts (the caller on line).
  HayesModem(std::vector<DialAnswer> plan, std::uint32_t dteRate, bool startConnected, Millis now,
             const ModemSettings& profile = {});

  // The stored profile that the commands after AT ("&D0 S12=75") make of
  // `from`, as AT<commands>&W would store it; nothing when a command is
  // refused or is no setting (a dial, ATA, ATO).
  static std::optional<ModemSettings> ProfileOf(std::string_view commands, const ModemSettings& from = {});

  // From the DTE.
  void FromDte(std::span<const std::uint8_t> bytes, Millis now);
  void SetDtr(bool raise, Millis now);
  void SetDteRate(std::uint32_t bitsPerSecond) { dteRate_ = bitsPerSecond; }
  std::uint32_t DteRate() const { return dteRate_; }

  // From the far end.
  void FromFarEnd(std::span<const std::uint8_t> bytes);
  void FarEndHangsUp(Millis now);
  // A call comes in and is answered (the caller dials the board).
  void AnswerIncoming(Millis now);
  // Whether anybody would answer a call-back that the plan lets connect.
  void SetFarEndReachable(bool reachable) { reachable_ = reachable; }

  void Advance(Millis now);
  std::optional<Millis> NextDeadline() const;

  bool Connected() const { return state_ == State::kOnline || state_ == State::kOnlineCommand; }
  bool Online() const { return state_ == State::kOnline; }
  // Carrier detect as the DTE sees it (&C).
  bool CarrierDetect() const { return settings_.dcdMode == 0 || Connected(); }
  unsigned Dials() const { return dials_; }
  // The rate that CONNECT reported for the connection up (or last up).
  const std::string& RateText() const { return rateText_; }
  const ModemSettings& Settings() const { return settings_; }

  // Outputs, taken by the owner (who clears them).
  std::vector<std::uint8_t>& ToDte() { return toDte_; }
  std::vector<std::uint8_t>& ToFarEnd() { return toFarEnd_; }
  std::vector<LineEvent>& Events() { return events_; }
  std::vector<std::string>& Notes() { return notes_; }

 private:
  enum class State : std::uint8_t { kCommand, kDialing, kOnline, kOnlineCommand };
  enum class Prefix : std::uint8_t { kNone, kA, kLine };
  enum class Code : std::uint8_t { kOk, kConnect, kRing, kNoCarrier, kError, kNoDialtone, kBusy, kNoAnswer };
  struct Scheduled {
    enum class Kind : std::uint8_t { kChatter, kRinging, kResult };
    Millis at;
    Kind kind;
    DialAnswer::Chatter chatter = DialAnswer::Chatter::kRing;
  };

  void CommandByte(std::uint8_t byte, Millis now);
  void OnlineByte(std::uint8_t byte, Millis now);
  // The escape's guard time has passed since its third character: command
  // state, the line kept. Before a byte that comes later, as at its deadline.
  void TakeEscape(Millis now);
  // Each command in turn, looked up by its letter (HayesCommands); true when
  // the line ended in OK (said or, with Q1, not).
  bool Execute(std::string_view line, Millis now);
  friend struct HayesCommands;
  // False when the dial string cannot be dialed now.
  bool Dial(std::string_view dialString, Millis now);
  void Finish(Millis now);
  void GoOnline(std::string rateText, Millis now);
  void HangUp(std::string_view why);
  void AbandonDial(std::string_view why);
  void Reset(Millis now);
  void Say(Code code, std::string_view rate = {});
  void SayLine(std::string_view text);
  std::uint8_t Register(unsigned n) const { return settings_.registers[n]; }
  Millis GuardMs() const;
  std::string ConnectText() const;

  std::vector<DialAnswer> plan_;
  std::uint32_t dteRate_;
  ModemSettings profile_;  // what ATZ restores
  ModemSettings settings_;
  State state_ = State::kCommand;
  bool dtr_ = true;
  bool reachable_ = true;

  Prefix prefix_ = Prefix::kNone;
  std::string line_;
  bool lineOverflow_ = false;
  std::string lastLine_;

  // The dial in progress.
  unsigned dials_ = 0;
  DialAnswer answer_;
  std::string dialLine_;
  std::deque<Scheduled> schedule_;
  std::string rateText_;  // of the connection up

  // The escape: a run of S2 characters framed by guard times.
  unsigned escapeCount_ = 0;
  Millis lastDataAt_ = 0;
  Millis lastEscapeAt_ = 0;

  std::vector<std::uint8_t> toDte_;
  std::vector<std::uint8_t> toFarEnd_;
  std::vector<LineEvent> events_;
  std::vector<std::string> notes_;
};

}  // namespace torvik::modemsim
