// modem_scenario.cpp - scenario lines into the simulated line's settings.
#include "programs/modemsim/modem_scenario.h"

#include <fcntl.h>

#include <algorithm>
#include <cctype>
#include <optional>

#include "platform/regular_file.h"
#include "support/escaped_text.h"

namespace torvik::modemsim {
namespace {

// Turns scenario text into a ModemScenario, one "key value" line at a time. ReadScenarioFile loads
// a file under a size cap, ParseScenario cuts it into lines, and ApplyScenarioLine splits key from
// value and runs the key's handler from kKeys. The program's options go straight to
// ApplyScenarioLine after the file, so they act on what the file has set: dial and number lines
// add to their lists, modem lines build on one another, and the other keys replace what they name.
// The first refused line stops the reading with error set, and the lines before it stay applied.
constexpr char kComment = '#';
constexpr Millis kLongestWaitMs = 3600 * 1000;
constexpr std::size_t kCodeWidth = 4;  // the verification number's field

std::string Lower(std::string_view text) {
  std::string lower(text);
  // The cast to unsigned char matters: tolower is undefined for the negative values that a signed
  // char gives bytes above 0x7F.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

// Returns a view into the caller's text, so the result lives no longer than that text.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

std::vector<std::string> Words(std::string_view text) {
  std::vector<std::string> words;
  std::size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    const std::size_t start = at;
    while (at < text.size() && !std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    // With trailing blanks the scan reaches the end with at equal to start, and this test keeps an
    // empty word out.
    if (at > start) words.emplace_back(text.substr(start, at - start));
  }
  return words;
}

// Seconds with an optional fraction ("3", "0.5"), to milliseconds.
std::optional<Millis> Seconds(std::string_view text) {
  Millis whole = 0;
  Millis fraction = 0;
  Millis scale = 1000;
  bool digits = false;
  bool point = false;
  for (char c : text) {
    if (c == '.' && !point) {
      point = true;
    } else if (c >= '0' && c <= '9') {
      digits = true;
      if (!point) {
        whole = whole * 10 + (c - '0');
        // Checked after each digit, so a long run of digits is refused well before whole could
        // overflow. "3600" passes and "3601" does not.
        if (whole * 1000 > kLongestWaitMs) return std::nullopt;
      } else if (scale > 1) {
        // Each decimal is worth a tenth of the one before: for "0.5" scale drops to 100 and adds
        // 500 ms. Once scale is 1, further digits are accepted but dropped, so "1.2345" gives
        // 1234.
        scale /= 10;
        fraction += (c - '0') * scale;
      }
    } else {
      return std::nullopt;
    }
  }
  // Refuses an empty text and a lone "."; ".5" and "3." both pass.
  if (!digits) return std::nullopt;
  return whole * 1000 + fraction;
}

// Plain ASCII only: bytes from 0x80 up fail one of the two bounds whether char is signed or not.
// An empty text passes, so callers that need something check for that themselves.
bool Printable(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

// Only the word is lowered, not the table's names, so a name in a choice table has to be written
// in lower case or it can never match.
template <typename T, std::size_t N>
std::optional<T> Choice(std::string_view word, const std::pair<std::string_view, T> (&choices)[N]) {
  const std::string lower = Lower(word);
  for (const auto& [name, value] : choices) {
    if (lower == name) return value;
  }
  return std::nullopt;
}

// "(a, b, c)": what a setting takes, for the message that refuses another word.
template <typename T, std::size_t N>
std::string ChoiceList(const std::pair<std::string_view, T> (&choices)[N]) {
  std::string list = "(";
  for (const auto& [name, value] : choices) {
    if (list.size() > 1) list += ", ";
    list += name;
  }
  return list + ")";
}

using Result = DialAnswer::Result;
constexpr std::pair<std::string_view, Result> kResults[] = {
    {"connect", Result::kConnect},        {"busy", Result::kBusy},          {"no-carrier", Result::kNoCarrier},
    {"no-dialtone", Result::kNoDialtone}, {"no-answer", Result::kNoAnswer}, {"error", Result::kError},
    {"silent", Result::kSilent},          {"carrier", Result::kCarrierOnly}};
constexpr std::pair<std::string_view, DialAnswer::Chatter> kChatter[] = {
    {"ring", DialAnswer::Chatter::kRing}, {"ok", DialAnswer::Chatter::kOk}, {"echo", DialAnswer::Chatter::kEcho}};
constexpr std::pair<std::string_view, CallerKind> kCallers[] = {
    {"script", CallerKind::kScript}, {"person", CallerKind::kPerson}, {"none", CallerKind::kNone}};
constexpr std::pair<std::string_view, CallerTerminal> kCallerTerminals[] = {
    {"ask", CallerTerminal::kAsk}, {"vt", CallerTerminal::kVt}, {"bbs", CallerTerminal::kBbs}};
constexpr std::pair<std::string_view, bool> kStarts[] = {{"connected", true}, {"idle", false}};
constexpr std::pair<std::string_view, rfc2217::ServerManner> kManners[] = {{"full", rfc2217::ServerManner::kFull},
                                                                           {"terse", rfc2217::ServerManner::kTerse},
                                                                           {"mute", rfc2217::ServerManner::kMute}};
constexpr std::pair<std::string_view, Action> kActions[] = {
    {"answer", Action::kAnswer}, {"esc", Action::kEscape}, {"hang-up", Action::kHangUp}, {"silent", Action::kSilent}};

// Reads "RESULT [RATE] [after SECONDS] [first LIST]" over the defaults already in answer. "connect
// 14400/ARQ after 2 first ring,ok" sets that rate, a delay of 2000 ms and two chatter lines. On
// failure answer may be half filled, so the caller must discard it.
bool ParseDial(const std::vector<std::string>& words, DialAnswer& answer, std::string& error) {
  if (words.empty()) {
    error = "dial wants a result " + ChoiceList(kResults);
    return false;
  }
  const std::optional<Result> result = Choice(words[0], kResults);
  if (!result) {
    error = "unknown dial result '" + words[0] + "' " + ChoiceList(kResults);
    return false;
  }
  answer.result = *result;
  std::size_t at = 1;
  // Only connect takes a rate, and the two option words are never taken for one. A bare "connect"
  // or "connect after 2" therefore leaves the rate empty, which stands for the DTE rate.
  if (*result == Result::kConnect && at < words.size() && Lower(words[at]) != "after" && Lower(words[at]) != "first") {
    if (!Printable(words[at])) {
      error = "a connect rate is printable text";
      return false;
    }
    answer.rate = words[at++];
  }
  while (at < words.size()) {
    const std::string word = Lower(words[at++]);
    if (word != "after" && word != "first") {
      error = "dial takes after and first, not '" + word + "'";
      return false;
    }
    if (at >= words.size()) {
      error = "'" + word + "' wants a value";
      return false;
    }
    const std::string& value = words[at++];
    if (word == "after") {
      const std::optional<Millis> ms = Seconds(value);
      if (!ms) {
        error = "after wants seconds, not '" + value + "'";
        return false;
      }
      answer.afterMs = *ms;
    } else {
      // A second "first" on the same line replaces the list of the earlier one.
      answer.chatter.clear();
      std::size_t start = 0;
      // The test is <= so that a trailing comma is refused: in "ring," start becomes 5, the size
      // of the value, and the empty name found there matches nothing. For "ring,ok" start ends at
      // 8, past the size of 7.
      while (start <= value.size()) {
        std::size_t comma = value.find(',', start);
        if (comma == std::string::npos) comma = value.size();
        const std::optional<DialAnswer::Chatter> line = Choice(value.substr(start, comma - start), kChatter);
        if (!line) {
          error = "first wants ring, ok or echo, separated by commas";
          return false;
        }
        answer.chatter.push_back(*line);
        start = comma + 1;
      }
    }
  }
  return true;
}

bool ParseEntries(const std::vector<std::string>& words, std::vector<CodeEntry>& entries, std::string& error) {
  if (words.empty()) {
    error = "wants right, wrong or digits";
    return false;
  }
  // Cleared before the words are read, so a later line replaces the whole list instead of adding
  // to it. A refused word leaves the entries before it in place.
  entries.clear();
  for (const std::string& word : words) {
    CodeEntry entry;
    const std::string lower = Lower(word);
    if (lower == "right") {
      entry.kind = CodeEntry::Kind::kRight;
    } else if (lower == "wrong") {
      // "right" and "wrong" are both longer than kCodeWidth, so neither keyword can hide an entry
      // that could have been typed as a code. Despite the kind's name, that entry may be any
      // printable characters, not just digits.
      entry.kind = CodeEntry::Kind::kWrong;
    } else if (word.size() <= kCodeWidth && Printable(word)) {
      entry.kind = CodeEntry::Kind::kDigits;
      entry.digits = word;
    } else {
      error = "an entry is right, wrong, or up to four characters";
      return false;
    }
    entries.push_back(std::move(entry));
  }
  return true;
}

// A scenario line cut at its key: the key in lower case, the value trimmed,
// and the value's words.
struct Setting {
  std::string key;
  // Points into the line given to ApplyScenarioLine, so a handler has to copy whatever it keeps;
  // key and words are copies already.
  std::string_view value;
  std::vector<std::string> words;

  // Handlers call this before they read words[0], which does not exist when the key stands alone.
  bool OneWord(std::string& error) const {
    if (words.size() == 1) return true;
    error = key + " wants one word";
    return false;
  }
};

using KeyHandler = bool (*)(const Setting& setting, ModemScenario& scenario, std::string& error);

// The shared body of the handlers that pick one word from a table. chosen is written only on
// success, so a refused word leaves the scenario's earlier value.
template <typename T, std::size_t N>
bool Choose(const Setting& setting, const std::pair<std::string_view, T> (&choices)[N], T& chosen, std::string& error) {
  if (!setting.OneWord(error)) return false;
  const std::optional<T> choice = Choice(setting.words[0], choices);
  if (!choice) {
    error = "unknown " + setting.key + " '" + setting.words[0] + "' " + ChoiceList(choices);
    return false;
  }
  chosen = *choice;
  return true;
}

bool CallerKey(const Setting& setting, ModemScenario& scenario, std::string& error) {
  return Choose(setting, kCallers, scenario.caller, error);
}

bool CallerTerminalKey(const Setting& setting, ModemScenario& scenario, std::string& error) {
  return Choose(setting, kCallerTerminals, scenario.callerTerminal, error);
}

bool StartKey(const Setting& setting, ModemScenario& scenario, std::string& error) {
  return Choose(setting, kStarts, scenario.startConnected, error);
}

bool ServerKey(const Setting& setting, ModemScenario& scenario, std::string& error) {
  return Choose(setting, kManners, scenario.manner, error);
}

bool RateKey(const Setting& setting, ModemScenario& scenario, std::string& error) {
  if (!setting.OneWord(error)) return false;
  std::uint32_t rate = 0;
  for (char c : setting.words[0]) {
    // The limit is tested before multiplying, so rate reaches at most 100,000,009 and fits in 32
    // bits. A wrong character or a further digit after that sets 0, which is left to
    // IsStandardRate to refuse.
    if (c < '0' || c > '9' || rate > 10'000'000) {
      rate = 0;
      break;
    }
    rate = rate * 10 + static_cast<std::uint32_t>(c - '0');
  }
  if (!rfc2217::IsStandardRate(rate)) {
    error = "rate wants a serial rate such as 38400, not '" + setting.words[0] + "'";
    return false;
  }
  scenario.rate = rate;
  return true;
}

bool ModemKey(const Setting& setting, ModemScenario& scenario, std::string& error) {
  std::string_view commands = setting.value;
  // "AT" in front, as a sysop would type it, or not.
  if (commands.size() >= 2 && Lower(commands.substr(0, 2)) == "at") commands.remove_prefix(2);
  // Starts from the profile set so far rather than the factory's, so "modem &D0" followed by
  // "modem S12=75" keeps both settings.
  const std::optional<ModemSettings> profile = HayesModem::ProfileOf(commands, scenario.modem);
  // Refuses a missing value and a bare "AT", whatever ProfileOf makes of an empty command string.
  if (commands.empty() || !profile) {
    error =
        "modem wants the commands after AT that set the modem (&D0, S12=75), not '" + std::string(setting.value) + "'";
    return false;
  }
  scenario.modem = *profile;
  return true;
}

// Each line adds the answer for one more dial attempt, so the order of the lines matters. The
// answer is built apart from the scenario, and a refused line adds nothing.
bool DialKey(const Setting& setting, ModemScenario& scenario, std::string& error) {
  DialAnswer answer;
  if (!ParseDial(setting.words, answer, error)) return false;
  scenario.dials.push_back(std::move(answer));
  return true;
}

bool NumberKey(const Setting& setting, ModemScenario& scenario, std::string& error) {
  // Takes the whole value and not its words, so a number may hold spaces, as in "555 1234".
  const std::string_view value = setting.value;
  if (value.empty() || value.size() > kNumberFieldWidth || !Printable(value)) {
    // The 20 is written out here and has to follow kNumberFieldWidth if that changes.
    error = "number wants keep, or up to 20 printable characters";
    return false;
  }
  // "keep" is stored as an empty string. Since an empty value is refused above, the two cannot be
  // confused.
  scenario.script.numbers.push_back(Lower(value) == "keep" ? std::string() : std::string(value));
  return true;
}

// ParseEntries does not know which key it serves, so the key is put in front here: "verify wants
// right, wrong or digits".
bool Entries(const Setting& setting, std::vector<CodeEntry>& entries, std::string& error) {
  if (ParseEntries(setting.words, entries, error)) return true;
  error = setting.key + " " + error;
  return false;
}

bool ConfirmKey(const Setting& setting, ModemScenario& scenario, std::string& error) {
  return Entries(setting, scenario.script.confirm, error);
}

bool VerifyKey(const Setting& setting, ModemScenario& scenario, std::string& error) {
  return Entries(setting, scenario.script.verify, error);
}

bool AtKey(const Setting& setting, ModemScenario& scenario, std::string& error) {
  const std::vector<std::string>& words = setting.words;
  if (words.size() != 2) {
    error = "at wants a moment and an action";
    return false;
  }
  const std::string moment = Lower(words[0]);
  const auto found = std::find(kMomentNames.begin(), kMomentNames.end(), moment);
  if (found == kMomentNames.end()) {
    // This list is typed by hand, unlike those from ChoiceList, so a change to kMomentNames has to
    // be made here too.
    error = "unknown moment '" + words[0] + "' (number, dialed, code, confirm, hang-up, verify, return)";
    return false;
  }
  const std::optional<Action> action = Choice(words[1], kActions);
  if (!action) {
    error = "unknown action '" + words[1] + "' " + ChoiceList(kActions);
    return false;
  }
  // The name's position in kMomentNames is the index into script.at, so the two must keep the same
  // order. A second line for the same moment replaces its action, and other moments are untouched.
  scenario.script.at[static_cast<std::size_t>(found - kMomentNames.begin())] = *action;
  return true;
}

// Takes from 0 up to the limit that Seconds sets, and writes pause only when the text is accepted.
bool Pause(const Setting& setting, Millis& pause, std::string& error) {
  if (!setting.OneWord(error)) return false;
  const std::optional<Millis> ms = Seconds(setting.words[0]);
  if (!ms) {
    error = setting.key + " wants seconds, not '" + setting.words[0] + "'";
    return false;
  }
  pause = *ms;
  return true;
}

bool ThinkKey(const Setting& setting, ModemScenario& scenario, std::string& error) {
  return Pause(setting, scenario.script.thinkMs, error);
}

bool PaceKey(const Setting& setting, ModemScenario& scenario, std::string& error) {
  return Pause(setting, scenario.script.paceMs, error);
}

// The keys, in the order modemsim(1) lists them.
constexpr std::pair<std::string_view, KeyHandler> kKeys[] = {
    {"caller", CallerKey}, {"caller-terminal", CallerTerminalKey},
    {"start", StartKey},   {"dial", DialKey},
    {"number", NumberKey}, {"confirm", ConfirmKey},
    {"verify", VerifyKey}, {"at", AtKey},
    {"think", ThinkKey},   {"pace", PaceKey},
    {"server", ServerKey}, {"rate", RateKey},
    {"modem", ModemKey},
};

}  // namespace

bool ApplyScenarioLine(std::string_view line, ModemScenario& scenario, std::string& error) {
  const std::size_t comment = line.find(kComment);
  // The cut is made at the first '#' wherever it stands, with no quoting or escape, so no value
  // can contain that character.
  if (comment != std::string_view::npos) line = line.substr(0, comment);
  line = Trim(line);
  // A blank line or one holding only a comment is accepted and changes nothing.
  if (line.empty()) return true;
  std::size_t keyEnd = 0;
  while (keyEnd < line.size() && !std::isspace(static_cast<unsigned char>(line[keyEnd]))) ++keyEnd;
  Setting setting;
  setting.key = Lower(line.substr(0, keyEnd));
  // "Dial busy after 2" gives the key "dial", the value "busy after 2" and three words. A key
  // alone gives an empty value and no words, which each handler has to refuse for itself.
  setting.value = Trim(line.substr(keyEnd));
  setting.words = Words(setting.value);
  for (const auto& [name, apply] : kKeys) {
    if (setting.key == name) return apply(setting, scenario, error);
  }
  error = "unknown setting '" + setting.key + "'";
  return false;
}

// The views point at the string literals in kKeys, so they stay valid for the whole run.
std::vector<std::string_view> ScenarioKeys() {
  std::vector<std::string_view> keys;
  for (const auto& key : kKeys) keys.push_back(key.first);
  return keys;
}

bool ParseScenario(std::string_view text, ModemScenario& scenario, std::string& error) {
  std::size_t lineNumber = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    // Counts from 1 and includes blank and comment lines, so the number in an error matches what
    // an editor shows.
    ++lineNumber;
    if (!ApplyScenarioLine(text.substr(start, end - start), scenario, error)) {
      error = "line " + std::to_string(lineNumber) + ": " + error;
      return false;
    }
    // Steps over the newline. A last line without one ends at text.size(), so start passes the end
    // and the loop stops; the '\r' of a CRLF file is trimmed off as a blank.
    start = end + 1;
  }
  return true;
}

bool ReadScenarioFile(const std::string& path, ModemScenario& scenario, std::string& error) {
  // A regular file only: a FIFO would hold the open, a device never ends.
  const FileDescriptor file = OpenRegularFile(path, O_RDONLY);
  if (!file) {
    error = "cannot open " + EscapeText(path);
    return false;
  }
  std::string text;
  // Asks for one byte more than allowed: a file of exactly kMaxScenarioBytes passes, while a
  // longer one fills the extra byte and is refused below without being read whole.
  text.resize(kMaxScenarioBytes + 1);
  const ssize_t got = ReadFully(file.get(), text.data(), text.size());
  if (got < 0) {
    error = "cannot read " + EscapeText(path);
    return false;
  }
  text.resize(static_cast<std::size_t>(got));
  if (text.size() > kMaxScenarioBytes) {
    error = EscapeText(path) + " is too long for a scenario";
    return false;
  }
  if (!ParseScenario(text, scenario, error)) {
    // The parser's message can quote words from the file, so it is escaped as well as the path
    // before it reaches a terminal.
    error = EscapeText(path) + ", " + EscapeText(error);
    return false;
  }
  return true;
}

}  // namespace torvik::modemsim
