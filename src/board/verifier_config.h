// verifier_config.h - the verifier's settings: built-in defaults and the
// reading of the configuration file (TORVIK.CFG) over them.
//
// Each setting is named after its key in the file. The file is read once, at
// start-up, before any other file is opened; ReadConfig never writes to the
// console itself: it reports what failed, and ConfigErrorMessage gives the
// sysop's message for it. Reading stops at the first unknown key.
//
// Lines: tabs count as blanks, ";" starts a comment, blanks around the line
// are trimmed, the first word is the key (case-insensitive), the rest the
// value (its case and inner blanks kept). A flag key switches its flag on
// whatever follows it; a number keeps the low bits of its leading digits; a
// text is stored as it stands; a key given twice keeps its last value. A
// last line without a line end counts like any other: nothing appends to
// this file, so such a line is an editor's, never a write cut short.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/dates.h"
#include "support/pstring.h"

namespace torvik {

struct VerifierConfig {
  // Flags.
  bool CHECK_DUPES = false;     // refuse a number another user already verified
  bool ADD_NONCONNECT = false;  // a call-back that never connects lists the number as unwanted
  bool LOG_RESPONSE = false;    // log every modem response while dialing

  // Numbers, each cut to its width.
  std::uint16_t PASS_PRIV = 30;
  std::uint8_t PASS_XPFLAG = 0;
  std::uint8_t PASS_XPMINS = 0;
  std::uint32_t PASS_XPDATE = 0;  // packed DOS date in the low 16 bits
  std::uint16_t PASS_XPPRIV = 30;
  std::uint16_t VERIFY_TIME = 60;  // seconds after the call-back connects
  std::uint8_t PW_ATTEMPTS = 3;
  std::uint8_t LD_ATTEMPTS = 1;
  std::uint8_t LOCAL_ATTEMPTS = 3;
  std::uint8_t DIAL_DELAY = 45;  // seconds per modem response line
  // The board's daily call-back budget, 0 for no limit (board/callback_counts.h).
  std::uint16_t DAILY_NUMBER_LIMIT = 0;  // call-backs to one number a day
  std::uint16_t DAILY_TOLL_LIMIT = 0;    // toll call-backs a day, every node's together

  // Texts. Directories are prefixes: names are appended to them as they stand.
  PString DIAL_PREFIX = "ATDT";
  PString DIAL_SUFFIX = "|";
  PString DIAL_HANGUP = "v`^~+++~ATH0|";
  PString LOCAL_AREA = "";  // must be set: exactly three characters
  PString MAX_DIR = "\\MAX\\";
  PString TRK_DIR = "\\MAX\\TORVIK\\";
  PString LOGFILE = "TORVIK.LOG";
  PString USERFILE = "USER.BBS";
  PString DROPFILE = "LASTUSER.BBS";
  PString ALREADY = "ALREADY.SCR";  // stored, shown by no stage
  PString INTRO = "INTRO.SCR";
  PString DUPE = "DUPE.SCR";
  PString DENY = "DENY.SCR";
  PString PASSCODE = "PASSCODE.SCR";
  PString READY = "READY.SCR";
  PString LOCAL = "LOCAL.SCR";  // stored, shown by no stage
  PString LD = "LD.SCR";        // stored, shown by no stage
  PString PASS = "PASS.SCR";
  PString FAIL = "FAIL.SCR";
  PString TRANSLATE = "TRNSLATE.CFG";
  PString UNWANTED = "UNWANTED.CFG";
  PString TOLL = "TOLL.CFG";

  // Set by -C; looked for in the current directory unless it holds a path.
  PString ConfigFileName = "TORVIK.CFG";
};

enum class ConfigStatus {
  kRead,          // every line read, LOCAL_AREA set
  kCannotOpen,    // the file is missing or unreadable
  kInvalidToken,  // a key that is none of the known keys; the key is in ConfigResult::token
  kBadLocalArea,  // LOCAL_AREA empty or not three characters after the whole file
};

struct ConfigResult {
  ConfigStatus status = ConfigStatus::kRead;
  PString token;  // the unknown key, upper-cased
};

// Reads config.ConfigFileName over the values already in config. `today`
// fills what a PASS_XPDATE text leaves out.
ConfigResult ReadConfig(VerifierConfig& config, const Date& today);

// The sysop's line for a failed read (without line end); "" for kRead. An
// unknown key is shown with every byte that is not printable ASCII as \xNN.
std::string ConfigErrorMessage(const ConfigResult& result, const PString& configFileName);
// The line after "Unable to open" for a sysop who did not know where the
// file is looked for: the host path, what lies there, -C and the page.
std::string ConfigOpenAdvice(const PString& configFileName);

// One line of the file under the line rules: the key upper-cased and the
// value; both empty for a line with no content (blank, or a comment).
struct ConfigLine {
  PString key;
  PString value;
};
ConfigLine SplitConfigLine(PString line);
// Applies one line's setting; false when the key is none of the known keys.
bool ApplySetting(VerifierConfig& config, const ConfigLine& line, const Date& today);

// Every key with the value the verifier holds for it, in the order of the
// key lists: flags, numbers (PASS_XPDATE among them), texts.
enum class ConfigKeyKind { kFlag, kNumber, kDate, kText };
struct ConfigValue {
  std::string_view key;
  ConfigKeyKind kind;
  std::uint32_t number = 0;  // a flag's 0 or 1, a number, the packed date
  PString text;              // a text key's value
};
std::vector<ConfigValue> ConfigValues(const VerifierConfig& config);

}  // namespace torvik
