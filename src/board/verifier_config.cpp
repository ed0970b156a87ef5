// verifier_config.cpp - the key table and the line rules of TORVIK.CFG.
#include "board/verifier_config.h"

#include <array>
#include <string_view>
#include <type_traits>

#include "board/file_probe.h"
#include "board/text_lines.h"
#include "platform/dos_files.h"
#include "support/ascii.h"
#include "support/escaped_text.h"

namespace torvik {

namespace {

// Fills a VerifierConfig from a text file by means of three tables that pair a key with a struct
// member. ReadConfig takes the file line by line through SplitConfigLine and ApplySetting, which
// searches flags, then numbers, then texts. ConfigValues walks the same tables in the other
// direction, so a key added to a table is both accepted and listed. Failures travel back as a
// ConfigResult, which ConfigErrorMessage turns into words.
constexpr char kComment = ';';
constexpr std::size_t kAreaCodeLength = 3;

struct FlagKey {
  // Must be written in upper case: the key from the file is upper-cased and then compared exactly.
  std::string_view key;
  bool VerifierConfig::*field;
};

// Numbers keep the low bits of StrToLong, as the field's width allows;
// PASS_XPDATE is a date text packed into its number.
struct NumberKey {
  std::string_view key;
  // A pair of functions stands in for a member pointer because the number fields have different
  // widths, and one member pointer type cannot cover them all.
  void (*store)(VerifierConfig&, std::uint32_t value);
  std::uint32_t (*load)(const VerifierConfig&);
  bool isDate = false;
};

template <auto Field>
void StoreNumber(VerifierConfig& config, std::uint32_t value) {
  using FieldType = std::remove_reference_t<decltype(config.*Field)>;
  // The cast drops the high bits without a range check: 300 stored in the 8-bit DIAL_DELAY becomes
  // 44.
  config.*Field = static_cast<FieldType>(value);
}

template <auto Field>
std::uint32_t LoadNumber(const VerifierConfig& config) {
  // Widening loses nothing, so this returns what the field really holds: 44 in that example, not
  // the 300 in the file.
  return config.*Field;
}

// Taking the field as a template argument ties store and load to the same member and lets the
// table be built at compile time.
template <auto Field>
constexpr NumberKey Number(std::string_view key, bool isDate = false) {
  return NumberKey{key, &StoreNumber<Field>, &LoadNumber<Field>, isDate};
}

struct TextKey {
  std::string_view key;
  PString VerifierConfig::*field;
};

// The array length is deduced, so a new entry needs no count changed; entry order is also the
// order ConfigValues reports.
constexpr std::array kFlagKeys{
    FlagKey{"CHECK_DUPES", &VerifierConfig::CHECK_DUPES},
    FlagKey{"ADD_NONCONNECT", &VerifierConfig::ADD_NONCONNECT},
    FlagKey{"LOG_RESPONSE", &VerifierConfig::LOG_RESPONSE},
};

constexpr std::array kNumberKeys{
    Number<&VerifierConfig::PASS_PRIV>("PASS_PRIV"),
    Number<&VerifierConfig::PASS_XPFLAG>("PASS_XPFLAG"),
    Number<&VerifierConfig::PASS_XPMINS>("PASS_XPMINS"),
    Number<&VerifierConfig::PASS_XPDATE>("PASS_XPDATE", true),
    Number<&VerifierConfig::PASS_XPPRIV>("PASS_XPPRIV"),
    Number<&VerifierConfig::VERIFY_TIME>("VERIFY_TIME"),
    Number<&VerifierConfig::PW_ATTEMPTS>("PW_ATTEMPTS"),
    Number<&VerifierConfig::LD_ATTEMPTS>("LD_ATTEMPTS"),
    Number<&VerifierConfig::LOCAL_ATTEMPTS>("LOCAL_ATTEMPTS"),
    Number<&VerifierConfig::DIAL_DELAY>("DIAL_DELAY"),
    Number<&VerifierConfig::DAILY_NUMBER_LIMIT>("DAILY_NUMBER_LIMIT"),
    Number<&VerifierConfig::DAILY_TOLL_LIMIT>("DAILY_TOLL_LIMIT"),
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

}  // namespace

ConfigLine SplitConfigLine(PString line) {
  // Tabs must go first, since the trimming and word splitting below look only for ' '.
  ReplaceChar(line, kTab, ' ');
  Cursor pos = 1;
  PString content = TrimChar(NextField(line, kComment, pos), ' ');
  if (content.empty()) return {};
  // The cursor had moved along line; content is a different string, so it starts again at 1.
  pos = 1;
  PString key = UpperStr(NextWord(content, ' ', pos));
  // RestFrom continues where NextWord left the cursor, so the key has to be taken first. For
  // example, "local_area 313 ; home" gives LOCAL_AREA and 313.
  return {key, TrimChar(RestFrom(content, pos), ' ')};
}

bool ApplySetting(VerifierConfig& config, const ConfigLine& line, const Date& today) {
  for (const FlagKey& flag : kFlagKeys) {
    if (line.key == flag.key) {
      config.*flag.field = true;  // no line can switch a flag off
      return true;
    }
  }
  for (const NumberKey& number : kNumberKeys) {
    if (line.key == number.key) {
      // Only the date key uses today; the other numbers ignore it.
      number.store(config, number.isDate ? DosDateFromText(line.value, today) : StrToLong(line.value));
      return true;
    }
  }
  for (const TextKey& text : kTextKeys) {
    if (line.key == text.key) {
      config.*text.field = line.value;
      return true;
    }
  }
  // Nothing in config has changed when this is reached.
  return false;
}

std::vector<ConfigValue> ConfigValues(const VerifierConfig& config) {
  std::vector<ConfigValue> values;
  for (const FlagKey& flag : kFlagKeys) {
    // The key views point at string literals in the tables, so they stay valid after config is
    // gone.
    values.push_back({flag.key, ConfigKeyKind::kFlag, config.*flag.field ? 1u : 0u, {}});
  }
  for (const NumberKey& number : kNumberKeys) {
    values.push_back(
        {number.key, number.isDate ? ConfigKeyKind::kDate : ConfigKeyKind::kNumber, number.load(config), {}});
  }
  for (const TextKey& text : kTextKeys) values.push_back({text.key, ConfigKeyKind::kText, 0, config.*text.field});
  return values;
}

ConfigResult ReadConfig(VerifierConfig& config, const Date& today) {
  TextLineReader file;
  // ConfigFileName is in none of the key tables, so a line in the file cannot change it.
  if (!file.Open(config.ConfigFileName.view())) return {ConfigStatus::kCannotOpen, {}};

  PString text;
  while (file.ReadLine(text)) {
    ConfigLine line = SplitConfigLine(text);
    if (line.key.empty()) continue;
    // Settings from earlier lines stay in config; there is no rollback on failure.
    if (!ApplySetting(config, line, today)) return {ConfigStatus::kInvalidToken, line.key};
  }
  file.Close();

  // Tested only after the last line, because the key may stand anywhere and a later one replaces
  // an earlier one. Only the length is checked.
  if (config.LOCAL_AREA.size() != kAreaCodeLength) return {ConfigStatus::kBadLocalArea, {}};
  return {};
}

std::string ConfigOpenAdvice(const PString& configFileName) {
  // Shows the path after conversion for the host, which may differ from the name the sysop
  // configured.
  const std::string hostPath = Located(HostPath(configFileName.view()));
  const std::string problem = ReadProblem(hostPath);
  return "Looked for " + hostPath + (problem.empty() ? "" : ": " + problem) +
         ". Give the configuration file with -C (-C/srv/max/torvik/torvik.cfg); see torvik(1).";
}

std::string ConfigErrorMessage(const ConfigResult& result, const PString& configFileName) {
  switch (result.status) {
    case ConfigStatus::kRead:
      return {};
    case ConfigStatus::kCannotOpen:
      return "Unable to open " + configFileName.str();
    case ConfigStatus::kInvalidToken:
      // A key is ASCII: any other byte in it (a stray byte-order mark, a
      // no-break space) is shown as \xNN rather than as nothing.
      return "Invalid token in " + configFileName.str() + " - " + VisibleText(result.token.view());
    case ConfigStatus::kBadLocalArea:
      return "Invalid or missing LOCAL_AREA token in " + configFileName.str() + ".";
  }
  // The switch has no default, so a compiler can warn when a new status lacks a case; this return
  // covers a value outside the enumerators.
  return {};
}

}  // namespace torvik
