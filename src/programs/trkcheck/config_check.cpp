// config_check.cpp - the check's order, the switches and the configuration.
#include "programs/trkcheck/config_check.h"

#include <map>
#include <string_view>

#include "board/file_probe.h"
#include "board/node_names.h"
#include "board/text_lines.h"
#include "platform/dos_files.h"
#include "platform/serial/fossil.h"

namespace torvik {

namespace {

constexpr std::string_view kLocalAreaKey = "LOCAL_AREA";
constexpr std::size_t kAreaCodeLength = 3;
// Directory keys: names are appended to them as they stand.
constexpr std::string_view kDirectoryKeys[] = {"MAX_DIR", "TRK_DIR"};
// Serves only as a sample in the warning about a missing separator: MAX_DIR set to C:\BBS is shown
// joined as C:\BBSLASTUSER.BBS.
constexpr std::string_view kExampleName = "LASTUSER.BBS";

// Where a key was last set in the file.
struct Written {
  // Counted from 1, so a stored entry never holds 0.
  unsigned line = 0;
  PString value;
};

std::string Quoted(const PString& text) { return "\"" + text.str() + "\""; }

// Empty text counts as not digits, so a number key written with no value is warned about instead
// of passing as 0.
bool AllDigits(const PString& text) {
  if (text.empty()) return false;
  for (char c : text.view()) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// The digits as the verifier's number would print them: no leading zeros.
PString WithoutLeadingZeros(const PString& digits) {
  // The view points into digits, which must outlive it. The loop keeps the last character, so
  // "007" becomes "7" and "000" becomes "0", not empty text.
  std::string_view view = digits.view();
  while (view.size() > 1 && view.front() == '0') view.remove_prefix(1);
  return PString(view);
}

bool EndsWithSeparator(const PString& text) {
  return !text.empty() && (text.view().back() == '\\' || text.view().back() == '/');
}

std::string PackedDateText(std::uint32_t packed) {
  // Zero is taken out before unpacking, since its month and day fields would both be 0, which is
  // no calendar date.
  if (packed == 0) return "0 (no date)";
  Date date = UnpackDosDate(static_cast<std::uint16_t>(packed));
  return FormatDate(date.month, date.day, date.year, PString("MM/DD/YYYY")).str();
}

// A date text whose every field comes from the day it is read: each run then
// writes its own day. Two days apart in every field tell it.
bool NamesNoDay(const PString& text) {
  // Both comparisons are needed: "1/1/1990" gives the first day back by coincidence, but cannot
  // also give the second. A text that fixes even one field fails at least one of them.
  const Date one{1, 1, 1990};
  const Date other{2, 2, 2000};
  return ParseDate(text, one) == one && ParseDate(text, other) == other;
}

// One key's line: its value as the verifier holds it, where it was set, and
// what in the file does not say what the verifier reads.
void ListValue(const ConfigValue& value, const Written* written, const Date& today, Checklist& list) {
  const std::string key(value.key);
  std::string shown;
  switch (value.kind) {
    case ConfigKeyKind::kFlag:
      shown = value.number != 0 ? "on" : "off";
      break;
    case ConfigKeyKind::kNumber:
      shown = LongToStr(value.number).str();
      break;
    case ConfigKeyKind::kDate:
      shown = PackedDateText(value.number);
      break;
    case ConfigKeyKind::kText:
      shown = Quoted(value.text);
      break;
  }
  std::string line = key + " " + shown;
  // A key the file never set ends here, so the checks below judge only what someone wrote. A
  // default is listed as it stands.
  if (written == nullptr) {
    list.Ok(line + " (default)");
    return;
  }
  const std::string where = "line " + std::to_string(written->line);
  line += " (" + where + ")";

  switch (value.kind) {
    case ConfigKeyKind::kFlag:
      // The flag is on whatever follows its key, so a line meant to switch it off by a value would
      // do the opposite; hence the warning.
      if (!written->value.empty()) {
        list.Warn(line + ": a flag is switched on by its key alone; " + Quoted(written->value) + " is ignored");
        return;
      }
      break;
    case ConfigKeyKind::kNumber:
      // Compares the written digits with the number actually held. "007" held as 7 passes; "12x"
      // fails the digit test; "250" held as 25 differs and is warned about.
      if (!AllDigits(written->value) || WithoutLeadingZeros(written->value) != LongToStr(value.number)) {
        list.Warn(line + ": " + Quoted(written->value) + " is read as " + shown +
                  " (the digits at its start, cut to the field's width)");
        return;
      }
      break;
    case ConfigKeyKind::kDate:
      // Tested before the date is parsed, so a dashed text gets the message about dashes even
      // where the parser makes some date of it.
      if (written->value.view().find('-') != std::string_view::npos) {
        list.Warn(line + ": " + Quoted(written->value) + " is read as " + shown +
                  ": a dash joins numbers instead of parting them (write month/day/year with slashes)");
        return;
      }
      if (NamesNoDay(written->value)) {
        list.Warn(line + ": " + Quoted(written->value) +
                  " names no day, so each run writes the day it runs (leave the line out for no expiry date)");
        return;
      }
      // Once the date is known to be bad, January 1 of the same year tells which part is at fault.
      // Month 13 in 1999 leaves a valid year, so month and day are blamed; a year of 1979 fails
      // here too and gets the range message.
      if (const Date named = DosDateOfText(written->value, today); !IsDosCalendarDate(named)) {
        const bool yearHeld = IsDosCalendarDate(Date{1, 1, named.year});
        list.Warn(line + ": " + Quoted(written->value) +
                  (yearHeld ? " gives no valid month and day (written month/day/year)"
                            : " falls outside 1980 to 2107, which the record's date cannot hold"));
        return;
      }
      break;
    case ConfigKeyKind::kText:
      if (key == kLocalAreaKey) return;  // judged with the verifier's own message below
      for (std::string_view directoryKey : kDirectoryKeys) {
        // Looks at the value held, not the text written, because the held value is what file names
        // are joined to. An empty value has no separator and is warned about too.
        if (key == directoryKey && !EndsWithSeparator(value.text)) {
          list.Warn(line + ": does not end with \\ or /, and names are appended as they stand (" + value.text.str() +
                    std::string(kExampleName) + ")");
          return;
        }
      }
      break;
  }
  list.Ok(line);
}

void CheckLocalArea(const VerifierConfig& config, const Written* written, Checklist& list) {
  std::string line = std::string(kLocalAreaKey) + " " + Quoted(config.LOCAL_AREA);
  if (written != nullptr) line += " (line " + std::to_string(written->line) + ")";
  // Length comes first because the verifier refuses a wrong one, while it accepts non-digits: "12"
  // fails, "12A" only warns, "212" is fine. A default value is judged as well, with no line number
  // shown.
  if (config.LOCAL_AREA.size() != kAreaCodeLength) {
    list.Fail(line + ": " + ConfigErrorMessage({ConfigStatus::kBadLocalArea, {}}, config.ConfigFileName));
  } else if (!AllDigits(config.LOCAL_AREA)) {
    list.Warn(line + ": not three digits (the verifier takes any three characters)");
  } else {
    list.Ok(line);
  }
}

std::string DescribeSwitches(const CommandLine& line) {
  std::string text;
  // Two values mean that there is no port: 0 and kNoRemotePort. Both must be caught before the
  // number is printed.
  if (line.port == 0 || line.port == kNoRemotePort) {
    text = "no port";
  } else {
    text = "port " + std::to_string(line.port);
  }
  text += line.speed == 0 ? ", no rate" : ", " + std::to_string(line.speed) + " bit/s";
  if (line.keepLine != 0) text += ", line settings kept";
  text += line.node == 0 ? ", no node" : ", node " + std::to_string(line.node);
  return text;
}

}  // namespace

// Only a file that does not open gives nothing back. Bad lines are recorded as failures in the
// list, yet the configuration is still returned with the remaining settings applied, so a caller
// must consult the list to learn whether a run would succeed.
std::optional<VerifierConfig> CheckConfiguration(const CheckSetup& setup, const CommandLine& switches,
                                                 Checklist& list) {
  VerifierConfig config;
  // The switch has to be applied before the file is opened, since it decides which file that is;
  // otherwise the default name stands.
  if (switches.configFileName) config.ConfigFileName = *switches.configFileName;
  const PString& name = config.ConfigFileName;
  const std::string hostPath = Located(HostPath(name.view()));

  // Opened as ReadConfig opens it: what does not open here stops a run too.
  TextLineReader file;
  if (!file.Open(name.view())) {
    list.Fail(ConfigErrorMessage({ConfigStatus::kCannotOpen, {}}, name) + " (" + hostPath + ": " +
              ReadProblem(hostPath) + ")");
    return std::nullopt;
  }
  list.Ok("configuration " + hostPath);

  // Every line, past unknown keys too, so that each fault shows at once.
  std::map<std::string, Written, std::less<>> written;
  PString text;
  unsigned number = 0;
  while (file.ReadLine(text)) {
    // Counted before lines without a key are skipped, so reported numbers match those an editor
    // shows.
    ++number;
    ConfigLine line = SplitConfigLine(text);
    if (line.key.empty()) continue;
    const std::string where = "line " + std::to_string(number);
    if (!ApplySetting(config, line, setup.today)) {
      list.Fail(where + ": " + ConfigErrorMessage({ConfigStatus::kInvalidToken, line.key}, name));
      // A refused line is not recorded in the map, so it is never named as the place where a value
      // was set.
      continue;
    }
    auto earlier = written.find(line.key.str());
    if (earlier != written.end()) {
      list.Warn(where + ": " + line.key.str() + " again; the value of line " + std::to_string(earlier->second.line) +
                " is replaced");
    }
    written[line.key.str()] = Written{number, line.value};
  }

  // Runs after the whole file is read, so each key is listed once with its final value, and keys
  // the file leaves out appear too.
  for (const ConfigValue& value : ConfigValues(config)) {
    auto found = written.find(value.key);
    // Points into the map, which must not change while this loop runs.
    const Written* where = found == written.end() ? nullptr : &found->second;
    if (value.key == kLocalAreaKey) {
      CheckLocalArea(config, where, list);
    } else {
      ListValue(value, where, setup.today, list);
    }
  }
  return config;
}

// Stops at once on a bad switch, since the switches choose the configuration file, the node and
// the line that everything later depends on. After that, findings only add up in the list and no
// step stops for an earlier failure, except where there is no configuration to check.
Checklist CheckBoard(const CheckSetup& setup) {
  Checklist list;
  CommandLineResult switches = ReadSwitches(setup.arguments);
  if (switches.invalidParameter) {
    list.Fail(InvalidParameterMessage(*switches.invalidParameter) + " (torvik stops here, before it reads a file)");
    const std::string hint = SeparatedValueHint(setup.arguments, switches.invalidIndex);
    if (!hint.empty()) list.Info(hint);
    return list;
  }
  list.Ok("switches: " + DescribeSwitches(switches.line));

  if (std::optional<VerifierConfig> config = CheckConfiguration(setup, switches.line, list)) {
    // Changes the two names inside the configuration, so it must come before CheckFiles, which
    // builds the drop file and log paths from them.
    CompleteNodeNames(config->DROPFILE, config->LOGFILE, switches.line.node);
    std::string names = "drop file " + config->DROPFILE.str() + ", log " + config->LOGFILE.str();
    if (switches.line.node == 0) {
      list.Info("no node number (-N): " + names);
    } else {
      list.Info("node " + std::to_string(switches.line.node) + ": " + names);
    }
    CheckFiles(*config, list);
    CheckBudget(*config, setup.today, list);
  }
  // Stands outside the block above because it needs only the set-up and the switches: the line is
  // checked even when the configuration cannot be opened.
  CheckLine(setup, switches.line, list);
  return list;
}

}  // namespace torvik
