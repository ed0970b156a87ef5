// call_fixture.h - a whole call in-process: the board tree with its screens
// and lists, a caller who answers each prompt as it appears, a modem behind
// the line that hangs up on DTR, echoes its commands while it has no carrier
// and answers the dial commands in turn, and a fixed seed, so that the
// verification number is known.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "board_fixture.h"
#include "programs/torvik/code_draw.h"

namespace torvik::testing {

// What the caller reads before typing.
inline constexpr char kNumberPrompt[] = "Enter your telephone number: ";
inline constexpr char kEscPrompt[] = "or ESC to abort ... ";
inline constexpr char kCodePrompt[] = "Enter your verification number: ";
inline constexpr char kReturnPrompt[] = "Press ENTER to return to system ... ";

inline constexpr char kDialedNumber[] = "1-613-555-1234";
inline constexpr char kDialCommand[] = "ATDT1-613-555-1234\r";
// The seed whose code has a leading zero: it must be typed with it.
inline constexpr std::uint64_t kSeed = 5;
inline const std::string kCode = "0980";
// Never a code: the draw stops at 9998.
inline const std::string kWrongCode = "9999";

// Ticks between a prompt and the caller's keys, and between a dial command
// and the modem's result (past the second after the dial, whose purge takes
// the command's echo).
inline constexpr std::int32_t kTypingTicks = 3;
inline constexpr std::int32_t kAnswerTicks = 40;

// Every character the dialogue writes on rows 1 to 24, in order, a line end
// where the next one lands on another row: what the sysop saw, clears and all.
class ConsoleTranscript final : public ScreenModel::Observer {
 public:
  void Glyph(int, int row, const Cell& cell) override {
    if (row == kScreenRows) return;
    if (row != row_ && !text.empty()) text += '\n';
    row_ = row;
    text += static_cast<char>(cell.character);
  }
  void Scrolled(const TextWindow&, std::uint8_t) override {}
  void Cleared(const TextWindow&, std::uint8_t) override {}
  void Bell() override {}
  std::string text;

 private:
  int row_ = 0;
};

class CallFixture : public BoardFixture {
 public:
  // What a table case's own steps reach.
  using BoardFixture::clock;
  using BoardFixture::driver;
  using BoardFixture::Screen;
  using BoardFixture::tree;
  std::string Shown() const { return transcript_.text; }

 protected:
  CallFixture() {
    WriteCallConfig("");
    for (const char* screen : {"INTRO", "DENY", "DUPE", "PASSCODE", "READY", "PASS", "FAIL"}) {
      tree.Write(std::string("max/torvik/") + screen + ".SCR", std::string("[") + screen + "]\r\n");
    }
    tree.Write("max/torvik/TRNSLATE.CFG", "");
    tree.Write("max/torvik/TOLL.CFG", "");
    driver.SetHangsUpOnDtr(0, true);
    driver.SetEchoesCommands(0, true);
    screen.SetObserver(&transcript_);
  }
  ~CallFixture() override { screen.SetObserver(nullptr); }

  // The pass settings (each unlike the record's own bytes), then extra lines.
  void WriteCallConfig(const std::string& extra) {
    WriteConfig("PASS_PRIV 50\r\nPASS_XPPRIV 40\r\nPASS_XPDATE 12/31/26\r\nPASS_XPMINS 7\r\nPASS_XPFLAG 3\r\n" + extra);
  }

  // The caller types keys a moment after the prompt has been sent; "{code}"
  // stands for the verification number. Answers to the same prompt come in
  // the order given.
  void CallerAnswers(const std::string& prompt, std::string keys) {
    for (std::size_t at = keys.find("{code}"); at != std::string::npos; at = keys.find("{code}")) {
      keys.replace(at, 6, kCode);
    }
    driver.AnswerAfter(0, prompt, keys, kTypingTicks);
  }
  // The modem's result to the next dial command; connects raises the carrier
  // with it. An empty reply that does not connect is a modem that stays silent.
  void ModemAnswers(const std::string& reply, bool connects = false, std::int32_t ticks = kAnswerTicks) {
    if (connects) {
      driver.ConnectAfter(0, kDialCommand, reply, ticks);
    } else {
      driver.AnswerAfter(0, kDialCommand, reply, ticks);
    }
  }

  // A remote start on port 0, initialised, drawing with the fixed seed.
  Verification& Start(std::vector<std::string> args = {"-P1", "-B9600"}) {
    Verification& verification = Make(std::move(args));
    verification.Init();
    return verification;
  }
  // Init, Run and Done as the program runs them.
  int RunCall(std::vector<std::string> args = {"-P1", "-B9600"}) { return RunVerification(Make(std::move(args))); }

  std::optional<Verification> verification_;

 private:
  Verification& Make(std::vector<std::string> args) {
    verification_.emplace(services, Args(std::move(args)));
    verification_->SetSeedSource(+[]() -> std::uint64_t { return kSeed; });
    return *verification_;
  }

  ConsoleTranscript transcript_;
};

}  // namespace torvik::testing
