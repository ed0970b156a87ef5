// verifier_config.cpp - the key table and the line rules of TORVIK.CFG.
#include "verifier/verifier_config.h"

#include <array>
#include <string_view>
#include <type_traits>

#include "verifier/text_lines.h"

namespace torvik {

namespace {

// Turns the lines of a configuration file into fields of a VerifierConfig. ReadConfig splits each
// line into a key and a value; ApplySetting then looks the key up in tables that pair its spelling
// with a member pointer or a store function, so a new setting usually needs only a new table row.
// PASS_XPDATE stands outside the tables because its conversion also takes today's date. Fields are
// written as the lines are read, so a failure part way leaves the earlier settings in place, and a
// repeated number or text key keeps its last value. ConfigFileName must be set before the call.
constexpr char kTab = '\t';
constexpr char kBlank = ' ';
constexpr char kComment = ';';
constexpr std::size_t kAreaCodeLength = 3;

struct FlagKey {
  std::string_view key;
  bool VerifierConfig::*field;
};

// Numbers keep the low bits of StrToLong, as the field's width allows.
struct NumberKey {
  std::string_view key;
  void (*store)(VerifierConfig&, std::uint32_t value);
};

// One function is made for each field, so fields of different widths share a single pointer type
// in the table. The cast follows the field's own type: 65537 stored in an unsigned 16-bit field
// becomes 1.
template <auto Field>
void StoreNumber(VerifierConfig& config, std::uint32_t value) {
  using FieldType = std::remove_reference_t<decltype(config.*Field)>;
  config.*Field = static_cast<FieldType>(value);
}

struct TextKey {
  std::string_view key;
  PString VerifierConfig::*field;
};

constexpr std::array kFlagKeys{
    FlagKey{"CHECK_DUPES", &VerifierConfig::CHECK_DUPES},
    FlagKey{"ADD_NONCONNECT", &VerifierConfig::ADD_NONCONNECT},
    FlagKey{"LOG_RESPONSE", &VerifierConfig::LOG_RESPONSE},
};

constexpr std::string_view kXpDateKey = "PASS_XPDATE";

constexpr std::array kNumberKeys{
    NumberKey{"PASS_PRIV", &StoreNumber<&VerifierConfig::PASS_PRIV>},
    NumberKey{"PASS_XPFLAG", &StoreNumber<&VerifierConfig::PASS_XPFLAG>},
    NumberKey{"PASS_XPMINS", &StoreNumber<&VerifierConfig::PASS_XPMINS>},
    NumberKey{"PASS_XPPRIV", &StoreNumber<&VerifierConfig::PASS_XPPRIV>},
    NumberKey{"VERIFY_TIME", &StoreNumber<&VerifierConfig::VERIFY_TIME>},
    NumberKey{"PW_ATTEMPTS", &StoreNumber<&VerifierConfig::PW_ATTEMPTS>},
    NumberKey{"LD_ATTEMPTS", &StoreNumber<&VerifierConfig::LD_ATTEMPTS>},
    NumberKey{"LOCAL_ATTEMPTS", &StoreNumber<&VerifierConfig::LOCAL_ATTEMPTS>},
    NumberKey{"DIAL_DELAY", &StoreNumber<&VerifierConfig::DIAL_DELAY>},
};

constexpr std::array kTextKeys{
    TextKey{"DIAL_PREFIX", &VerifierConfig::DIAL_PREFIX},
    TextKey{"DIAL_SUFFIX", &VerifierConfig::DIAL_SUFFIX},
    TextKey{"DIAL_HANGUP", &VerifierConfig::DIAL_HANGUP},
    TextKey{"LOCAL_AREA", &VerifierConfig::LOCAL_AREA},
    TextKey{"MAX_DIR", &VerifierConfig::MAX_DIR},
    TextKey{"TRK_DIR", &VerifierConfig::TRK_DIR},
    TextKey{"LOGFILE", &VerifierConfig::LOGFILE},
    TextKey{"USERFILE", &VerifierConfig::USERFILE},
    TextKey{"DROPFILE", &VerifierConfig::DROPFILE},
    TextKey{"ALREADY", &VerifierConfig::ALREADY},
    TextKey{"INTRO", &VerifierConfig::INTRO},
    TextKey{"DUPE", &VerifierConfig::DUPE},
    TextKey{"DENY", &VerifierConfig::DENY},
    TextKey{"PASSCODE", &VerifierConfig::PASSCODE},
    TextKey{"READY", &VerifierConfig::READY},
    TextKey{"LOCAL", &VerifierConfig::LOCAL},
    TextKey{"LD", &VerifierConfig::LD},
    TextKey{"PASS", &VerifierConfig::PASS},
    TextKey{"FAIL", &VerifierConfig::FAIL},
    TextKey{"TRANSLATE", &VerifierConfig::TRANSLATE},
    TextKey{"UNWANTED", &VerifierConfig::UNWANTED},
    TextKey{"TOLL", &VerifierConfig::TOLL},
};

// Applies one key and value; false when the key is none of the known ones.
bool ApplySetting(VerifierConfig& config, const PString& key, const PString& value, const Date& today) {
  // A flag's value is never looked at: the key alone sets it, so "CHECK_DUPES NO" turns the check
  // on.
  for (const FlagKey& flag : kFlagKeys) {
    if (key == flag.key) {
      config.*flag.field = true;  // no line can switch a flag off
      return true;
    }
  }
  if (key == kXpDateKey) {
    config.PASS_XPDATE = DosDateFromText(value, today);
    return true;
  }
  for (const NumberKey& number : kNumberKeys) {
    if (key == number.key) {
      number.store(config, StrToLong(value));
      return true;
    }
  }
  for (const TextKey& text : kTextKeys) {
    if (key == text.key) {
      config.*text.field = value;
      return true;
    }
  }
  // No table knows the key; ReadConfig turns this into kInvalidToken.
  return false;
}

}  // namespace

ConfigResult ReadConfig(VerifierConfig& config, const Date& today) {
  TextLineReader file;
  if (!file.Open(config.ConfigFileName.view())) return {ConfigStatus::kCannotOpen, {}};

  PString line;
  while (file.ReadLine(line)) {
    // Tabs go first, because the trimming and splitting below know only the blank.
    ReplaceChar(line, kTab, kBlank);
    Cursor pos = 1;
    PString content = TrimChar(NextField(line, kComment, pos), kBlank);
    if (content.empty()) continue;
    // The cursor now counts in content, no longer in line, so it has to start again.
    pos = 1;
    // Keys match in either case, since the tables hold capitals only; an unknown key is therefore
    // reported in capitals too.
    PString key = UpperStr(NextWord(content, kBlank, pos));
    // Only the ends are trimmed: "dial_prefix  9 1 ; outside" gives the key DIAL_PREFIX and the
    // value "9 1".
    PString value = TrimChar(RestFrom(content, pos), kBlank);
    if (!ApplySetting(config, key, value, today)) return {ConfigStatus::kInvalidToken, key};
  }
  file.Close();

  // Tested after the whole file, so the LOCAL_AREA line may stand anywhere. Only the length
  // counts: 613 passes, 61 or an empty field does not.
  if (config.LOCAL_AREA.size() != kAreaCodeLength) return {ConfigStatus::kBadLocalArea, {}};
  return {};
}

// Only kInvalidToken uses the token; kRead gives an empty message.
std::string ConfigErrorMessage(const ConfigResult& result, const PString& configFileName) {
  switch (result.status) {
    case ConfigStatus::kRead:
      return {};
    case ConfigStatus::kCannotOpen:
      return "Unable to open " + configFileName.str();
    case ConfigStatus::kInvalidToken:
      return "Invalid token in " + configFileName.str() + " - " + result.token.str();
    case ConfigStatus::kBadLocalArea:
      return "Invalid or missing LOCAL_AREA token in " + configFileName.str() + ".";
  }
  return {};
}

}  // namespace torvik
