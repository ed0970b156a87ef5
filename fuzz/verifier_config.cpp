// The configuration reader against a model of the file's rules: every line
// split into key and value, the last value of a key kept, reading stopped at
// the first unknown key, LOCAL_AREA checked at the end.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "board/verifier_config.h"
#include "fuzz_support.h"
#include "line_lists.h"

namespace {

using torvik::PString;
using torvik::VerifierConfig;

// One table serves both sides of the check: Model looks keys up in it, and the target walks its
// member pointers to compare the fields. Keys stand in upper case because Model raises a key
// before the lookup.
const std::map<std::string, PString VerifierConfig::*>& TextKeys() {
  static const std::map<std::string, PString VerifierConfig::*> keys{
      {"DIAL_PREFIX", &VerifierConfig::DIAL_PREFIX},
      {"DIAL_SUFFIX", &VerifierConfig::DIAL_SUFFIX},
      {"DIAL_HANGUP", &VerifierConfig::DIAL_HANGUP},
      {"LOCAL_AREA", &VerifierConfig::LOCAL_AREA},
      {"MAX_DIR", &VerifierConfig::MAX_DIR},
      {"TRK_DIR", &VerifierConfig::TRK_DIR},
      {"LOGFILE", &VerifierConfig::LOGFILE},
      {"USERFILE", &VerifierConfig::USERFILE},
      {"DROPFILE", &VerifierConfig::DROPFILE},
      {"ALREADY", &VerifierConfig::ALREADY},
      {"INTRO", &VerifierConfig::INTRO},
      {"DUPE", &VerifierConfig::DUPE},
      {"DENY", &VerifierConfig::DENY},
      {"PASSCODE", &VerifierConfig::PASSCODE},
      {"READY", &VerifierConfig::READY},
      {"LOCAL", &VerifierConfig::LOCAL},
      {"LD", &VerifierConfig::LD},
      {"PASS", &VerifierConfig::PASS},
      {"FAIL", &VerifierConfig::FAIL},
      {"TRANSLATE", &VerifierConfig::TRANSLATE},
      {"UNWANTED", &VerifierConfig::UNWANTED},
      {"TOLL", &VerifierConfig::TOLL},
  };
  return keys;
}

// The other keys: three flags, nine numbers and the expiry date.
bool OtherKey(const std::string& key) {
  // Model only recognises these keys and drops their values, so a bad number or date here must not
  // change the expected status.
  static const std::vector<std::string> keys{
      "CHECK_DUPES", "ADD_NONCONNECT", "LOG_RESPONSE", "PASS_PRIV",   "PASS_XPFLAG",    "PASS_XPMINS", "PASS_XPDATE",
      "PASS_XPPRIV", "VERIFY_TIME",    "PW_ATTEMPTS",  "LD_ATTEMPTS", "LOCAL_ATTEMPTS", "DIAL_DELAY"};
  for (const std::string& k : keys) {
    if (k == key) return true;
  }
  return false;
}

// Strips spaces only, so tabs have to be turned into spaces first; a text of nothing but spaces
// gives an empty view.
std::string_view TrimBlanks(std::string_view s) {
  std::size_t first = s.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// Raises ASCII letters only, whatever the locale; bytes above 0x7F stay as they are.
std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

// A key absent from texts means the field keeps its default, while a key given without a value is
// present with an empty text.
struct Expected {
  torvik::ConfigStatus status = torvik::ConfigStatus::kRead;
  std::string token;
  std::map<std::string, std::string> texts;  // each text key's last value
};

Expected Model(std::string_view file) {
  Expected expected;
  for (std::string line : torvik::fuzz::ModelSysopLines(file)) {
    for (char& c : line) {
      if (c == '\t') c = ' ';
    }
    // A semicolon starts a comment; without one, find gives npos and the whole line is kept. For
    // example "max_dir  C:\X ; note" leaves "max_dir  C:\X", blank is 7, the key MAX_DIR and the
    // value "C:\X".
    std::string_view content = TrimBlanks(std::string_view(line).substr(0, line.find(';')));
    if (content.empty()) continue;
    std::size_t blank = content.find(' ');
    std::string key = Upper(content.substr(0, blank));
    // A key alone has no blank, and substr(npos) would throw, hence the guard.
    std::string_view value = blank == std::string_view::npos ? std::string_view() : TrimBlanks(content.substr(blank));
    if (TextKeys().count(key) != 0) {
      expected.texts[key] = std::string(value);
    } else if (!OtherKey(key)) {
      // Returning here skips the LOCAL_AREA check, so an unknown key outranks a bad area; texts
      // gathered from earlier lines stay in the result.
      expected.status = torvik::ConfigStatus::kInvalidToken;
      expected.token = key;
      return expected;
    }
  }
  auto area = expected.texts.find("LOCAL_AREA");
  // Only the length counts, not digits; a file that never gives the key, even an empty one, ends
  // here too.
  if (area == expected.texts.end() || area->second.size() != 3) expected.status = torvik::ConfigStatus::kBadLocalArea;
  return expected;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static torvik::fuzz::MemoryFile file;
  const std::string_view text = torvik::fuzz::AsText(data, size);
  VerifierConfig config;
  const VerifierConfig defaults;
  config.ConfigFileName = PString(std::string_view(file.Hold(text)));
  // A fixed date keeps a run repeatable for the same input.
  const torvik::ConfigResult result = torvik::ReadConfig(config, torvik::Date{3, 5, 2026});
  const Expected expected = Model(text);

  FUZZ_CHECK(result.status == expected.status);
  if (result.status == torvik::ConfigStatus::kInvalidToken) FUZZ_CHECK(result.token.view() == expected.token);
  // Compared after a refusal as well: keys before the stopping line must be stored, later ones
  // left at their defaults.
  for (const auto& [key, field] : TextKeys()) {
    auto given = expected.texts.find(key);
    const PString& value = config.*field;
    FUZZ_CHECK(value.view() ==
               (given != expected.texts.end() ? std::string_view(given->second) : (defaults.*field).view()));
  }
  // A message exists exactly when the status is not kRead.
  FUZZ_CHECK(!torvik::ConfigErrorMessage(result, config.ConfigFileName).empty() ==
             (result.status != torvik::ConfigStatus::kRead));
  return 0;
}
