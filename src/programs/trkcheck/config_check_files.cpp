// config_check_files.cpp - the files a run reads and appends to: the drop
// file, the user file, the screens, the three lists and the log.
#include <fcntl.h>
#include <sys/stat.h>

#include <optional>
#include <span>
#include <string_view>

#include "board/activity_log.h"
#include "board/drop_file.h"
#include "board/file_probe.h"
#include "board/number_lists.h"
#include "board/text_lines.h"
#include "board/user_record.h"
#include "door/channel.h"
#include "notation/colour_notation.h"
#include "platform/console/cp437.h"
#include "platform/dos_files.h"
#include "platform/regular_file.h"
#include "programs/trkcheck/config_check.h"
#include "support/ascii.h"
#include "support/outside_text.h"

namespace torvik {

namespace {

constexpr std::size_t kReadBlock = 64 * 1024;
constexpr std::string_view kSourceExtension = ".TXT";

struct ScreenKey {
  std::string_view key;
  PString VerifierConfig::*field;
};
// The seven screens a run shows, in the order a call meets them.
constexpr ScreenKey kScreens[] = {
    {"INTRO", &VerifierConfig::INTRO},       {"DENY", &VerifierConfig::DENY},   {"DUPE", &VerifierConfig::DUPE},
    {"PASSCODE", &VerifierConfig::PASSCODE}, {"READY", &VerifierConfig::READY}, {"PASS", &VerifierConfig::PASS},
    {"FAIL", &VerifierConfig::FAIL},
};
constexpr std::string_view kDupeScreen = "DUPE";

std::string Quoted(const PString& text) { return "\"" + text.str() + "\""; }
// A record's text is in the board's code page; the findings are UTF-8.
std::string QuotedRecordText(const PString& text) { return "\"" + Cp437TextToUtf8(text.view()) + "\""; }

bool IsControl(char c) { return IsControlByte(static_cast<unsigned char>(c)); }

// Where a DOS name lies on this machine, from the root: a relative name is
// taken from the current directory, as the verifier's run takes it.
std::string Where(std::string_view dosName) {
  std::string host = HostPath(dosName);
  return Located(host.empty() ? "." : host);
}

off_t SizeOf(const std::string& hostPath) {
  struct stat info {};
  return ::stat(hostPath.c_str(), &info) == 0 ? info.st_size : 0;
}

// Colour codes, tilde numbers (~14~) and line feeds without a carriage
// return before them, of a screen file, counted over blocks; a tilde number
// never spans lines, as the notation's never do. A source saved with LF line
// ends is one line to txt2scr, cut at 255 bytes: its screen shows such LFs.
class ScreenScan {
 public:
  void Feed(std::span<const char> bytes) {
    for (char c : bytes) Step(c);
  }
  std::size_t colourCodes() const { return colourCodes_; }
  std::size_t tildeNumbers() const { return tildeNumbers_; }
  std::size_t loneLineFeeds() const { return loneLineFeeds_; }

 private:
  enum class State { kText, kAttribute, kOpened, kDigits };
  // Any byte that continues nothing (a line end among them) leaves the text state.
  void Step(char c) {
    const State was = state_;
    state_ = State::kText;
    if (was == State::kAttribute) {  // the attribute byte, whatever it holds
      ++colourCodes_;
      afterCarriageReturn_ = false;
      return;
    }
    if (c == kLineFeed && !afterCarriageReturn_) ++loneLineFeeds_;
    afterCarriageReturn_ = c == kCarriageReturn;
    if (was != State::kText && c >= '0' && c <= '9') {
      state_ = State::kDigits;
      return;
    }
    if (c == kNotationTilde) {
      if (was == State::kDigits) {
        ++tildeNumbers_;
      } else if (was == State::kText) {
        state_ = State::kOpened;
      }  // else "~~", a tilde of the text
      return;
    }
    if (static_cast<std::uint8_t>(c) == kColourCode) state_ = State::kAttribute;
  }

  State state_ = State::kText;
  std::size_t colourCodes_ = 0;
  std::size_t tildeNumbers_ = 0;
  std::size_t loneLineFeeds_ = 0;
  bool afterCarriageReturn_ = false;
};

void CheckDirectory(std::string_view key, const PString& setting, Checklist& list) {
  const std::string host = Where(setting.view());
  const std::string label = std::string(key) + " " + host;
  switch (KindOf(host)) {
    case FileKind::kDirectory:
      list.Ok(label + ": a directory");
      return;
    case FileKind::kRegular:
      list.Fail(label + ": a regular file, not a directory");
      return;
    default:
      list.Fail(label + ": " + KindText(host));
      return;
  }
}

void CheckDropFile(const VerifierConfig& config, Checklist& list) {
  const std::string dosPath = config.MAX_DIR.str() + config.DROPFILE.str();
  const std::string host = Where(dosPath);
  const std::string label = "drop file " + host;
  if (KindOf(host) == FileKind::kMissing) {
    list.Warn(label + ": not there now (the board writes it before it starts torvik; without it a run ends with \"" +
              DropFileMessage(DropFileStatus::kCannotOpen, dosPath) + "\")");
    return;
  }
  const std::string userPath = config.MAX_DIR.str() + config.USERFILE.str();
  if (DropFileIsUserFile(dosPath, userPath)) {
    list.Fail(label + ": the same file as the user file " + Where(userPath) + ": a run ends with \"" +
              DropFileIsUserFileMessage(dosPath, userPath) + "\"");
    return;
  }
  UserRecord record;
  DropFileStatus status = ReadDropFile(dosPath, record);
  if (status == DropFileStatus::kCannotOpen) {
    list.Fail(label + ": " + ReadProblem(host) + ": a run ends with \"" + DropFileMessage(status, dosPath) + "\"");
    return;
  }
  const off_t size = SizeOf(host);
  if (status == DropFileStatus::kShortRecord || status == DropFileStatus::kNotOneRecord) {
    list.Fail(label + ": " + std::to_string(size) + " bytes, " +
              (status == DropFileStatus::kShortRecord ? "less than" : "more than") + " one " +
              std::to_string(UserRecord::kSize) + "-byte record: a run ends with \"" +
              DropFileMessage(status, dosPath) + "\"" +
              (status == DropFileStatus::kNotOneRecord ? " (a user file?)" : ""));
    return;
  }
  std::string line = label + ": a whole record (" + QuotedRecordText(record.UserName()) + ", Priv " +
                     std::to_string(record.Priv()) + ")";
  // By a new file renamed over it where that keeps the file's owner, group
  // and links, else in place, which needs the file writable: without either
  // the caller's new access is lost.
  if (PlannedWriteBack(dosPath) != WriteBack::kReplaceByRename && !FileWritable(host)) {
    list.Fail(line +
              "; cannot be written back: the file is not writable, and a new file renamed over it would not "
              "keep its owner, group and links or its directory is not writable");
    return;
  }
  list.Ok(line);
}

void CheckUserFile(const VerifierConfig& config, Checklist& list) {
  const std::string host = Where(config.MAX_DIR.str() + config.USERFILE.str());
  const std::string label = "user file " + host;
  const std::string use = config.CHECK_DUPES ? "" : " (read only with CHECK_DUPES on)";
  std::string problem = ReadProblem(host);
  if (!problem.empty()) {
    if (config.CHECK_DUPES) {
      list.Fail(label + ": " + problem + ": with CHECK_DUPES on a run ends when it screens the number");
    } else {
      list.Warn(label + ": " + problem + use);
    }
    return;
  }
  const off_t size = SizeOf(host);
  const auto recordSize = static_cast<off_t>(UserRecord::kSize);
  if (size % recordSize != 0) {
    list.Fail(label + ": " + std::to_string(size) + " bytes, not a whole number of " +
              std::to_string(UserRecord::kSize) + "-byte records (the last " + std::to_string(size % recordSize) +
              " bytes are no record: a user file of another layout?)");
    return;
  }
  list.Ok(label + ": " + Counted(static_cast<std::size_t>(size / recordSize), "record", "records") + use);
}

// The notation source beside a screen: INTRO.SCR's INTRO.TXT.
std::string SourceOf(const PString& trkDir, const PString& screen) {
  std::string name = screen.str();
  std::string::size_type start = name.find_last_of("\\/:");
  std::string::size_type dot = name.find('.', start == std::string::npos ? 0 : start + 1);
  if (dot != std::string::npos) name.resize(dot);
  return Where(trkDir.str() + name + std::string(kSourceExtension));
}

void CheckScreen(const ScreenKey& screen, const VerifierConfig& config, Checklist& list) {
  const PString& name = config.*screen.field;
  const std::string host = Where(config.TRK_DIR.str() + name.str());
  const std::string label = "screen " + std::string(screen.key) + " " + host;
  // Only the duplicate check shows DUPE: without it the screen is never needed.
  const bool needed = screen.key != kDupeScreen || config.CHECK_DUPES;
  const Mark fault = needed ? Mark::kFail : Mark::kWarn;
  const std::string unused = needed ? "" : " (shown only with CHECK_DUPES on)";

  FileDescriptor file = OpenRegularFile(host, O_RDONLY);
  if (!file) {
    std::string text = label + ": " + ReadProblem(host);
    const std::string source = SourceOf(config.TRK_DIR, name);
    if (source != host && KindOf(source) == FileKind::kRegular) {
      text += "; " + source + " is there: did you run txt2scr?";
    }
    list.Add(fault, text + unused);
    return;
  }
  ScreenScan scan;
  std::size_t size = 0;
  std::vector<char> block(kReadBlock);
  for (;;) {
    ssize_t got = ReadBlock(file.get(), block.data(), block.size());
    if (got <= 0) break;
    size += static_cast<std::size_t>(got);
    scan.Feed(std::span<const char>(block.data(), static_cast<std::size_t>(got)));
  }
  if (size == 0) {
    list.Warn(label + ": empty" + unused);
  } else if (scan.colourCodes() == 0 && scan.tildeNumbers() > 0) {
    list.Add(fault, label + ": tilde numbers and no colour codes, an uncompiled notation source: did you run txt2scr?" +
                        unused);
  } else if (scan.loneLineFeeds() > 0) {
    list.Warn(label +
              ": line feeds without a carriage return: was its source saved with LF line ends? txt2scr "
              "reads such a source as one line, cut at 255 bytes (save it with CR LF, then run txt2scr)" +
              unused);
  } else {
    list.Ok(label + ": " + std::to_string(size) + " bytes, " +
            Counted(scan.colourCodes(), "colour code", "colour codes") + unused);
  }
}

bool HoldsControl(const PString& text, bool tabAllowed) {
  for (char c : text.view()) {
    if (IsControl(c) && !(tabAllowed && c == kTab)) return true;
  }
  return false;
}

// The first byte from 0x80 up, as "0xA0"; "" for text of ASCII only. Numbers
// are ASCII, and an editor saving in UTF-8 turns a no-break space into two
// such bytes that look like a blank.
std::string FirstHighByte(const PString& text) {
  for (char c : text.view()) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x80) {
      constexpr char kHex[] = "0123456789ABCDEF";
      return std::string("0x") + kHex[byte >> 4] + kHex[byte & 0x0F];
    }
  }
  return {};
}

// What an unwanted or toll entry holds that no number does; "" for nothing.
std::string OddInEntry(const PString& entry) {
  for (char c : entry.view()) {
    if (c == ' ') return "a blank";
    if (c == kTab) return "a tab";
    if (IsControl(c)) return "a control byte";
  }
  const std::string high = FirstHighByte(entry);
  return high.empty() ? "" : "the byte " + high;
}

// A torn last line (no line end) that the verifier does not read.
void WarnTornLine(const std::string& where, const PString& line, Checklist& list) {
  list.Warn(where + Quoted(line) +
            " has no line end: read as a line that a write cut short, and not used "
            "(end it with a line end if it is meant)");
}

// Opens a list for reading; false (with its finding) when it does not open.
bool OpenList(TextLineReader& file, const std::string& dosPath, const std::string& label, std::string_view consequence,
              Checklist& list) {
  if (file.Open(dosPath)) return true;
  list.Fail(label + ": " + ReadProblem(Where(dosPath)) + std::string(consequence));
  return false;
}

void CheckTranslations(const VerifierConfig& config, Checklist& list) {
  const std::string dosPath = config.TRK_DIR.str() + config.TRANSLATE.str();
  const std::string label = "translation list " + Where(dosPath);
  TextLineReader file;
  if (!OpenList(file, dosPath, label, ": a run ends when it screens the number", list)) return;
  PString line;
  unsigned number = 0;
  std::size_t translations = 0;
  while (file.ReadLine(line)) {
    ++number;
    const std::string where = label + " line " + std::to_string(number) + ": ";
    const PString content = ListLineContent(line, file.Torn());
    const TranslationWords words = SplitTranslation(content);
    if (words.pattern.empty()) {
      if (file.Torn() && !SplitTranslation(ListLineContent(line)).pattern.empty()) WarnTornLine(where, line, list);
      continue;
    }
    if (HoldsControl(content, true)) {
      list.Warn(where + Quoted(content) + " holds a control byte");
    } else if (const std::string high = FirstHighByte(content); !high.empty()) {
      list.Warn(where + Quoted(content) + " holds the byte " + high +
                ", which no number holds and no modem dials (saved in UTF-8?)");
    } else if (!words.rest.empty()) {
      list.Warn(where + Quoted(content) + ": a pattern and a replacement, then " + Quoted(words.rest) +
                ", which no translation uses");
    } else if (words.pattern == words.replacement) {
      list.Warn(where + Quoted(content) + " changes nothing");
    }
    ++translations;
  }
  list.Ok(label + ": " + Counted(translations, "translation", "translations"));
}

// The entries of an unwanted or toll list counted ("3 entries"); nothing
// when it does not open.
std::optional<std::string> CheckPrefixList(const std::string& dosPath, const std::string& label,
                                           std::string_view consequence, Checklist& list) {
  TextLineReader file;
  if (!OpenList(file, dosPath, label, consequence, list)) return std::nullopt;
  PString line;
  unsigned number = 0;
  std::size_t entries = 0;
  while (file.ReadLine(line)) {
    ++number;
    const std::string where = label + " line " + std::to_string(number) + ": ";
    const PString entry = PrefixEntry(ListLineContent(line, file.Torn()));
    if (entry.empty()) {
      if (file.Torn() && !PrefixEntry(ListLineContent(line)).empty()) WarnTornLine(where, line, list);
      continue;
    }
    ++entries;
    if (const std::string odd = OddInEntry(entry); !odd.empty()) {
      list.Warn(where + Quoted(entry) + " holds " + odd + ", which no number does: it never matches");
    }
  }
  return Counted(entries, "entry", "entries");
}

void CheckLists(const VerifierConfig& config, Checklist& list) {
  CheckTranslations(config, list);

  const std::string tollPath = config.TRK_DIR.str() + config.TOLL.str();
  const std::string tollLabel = "toll list " + Where(tollPath);
  if (auto count = CheckPrefixList(tollPath, tollLabel, ": a run ends when it screens the number", list)) {
    list.Ok(tollLabel + ": " + *count);
  }

  // The unwanted list may be missing: the verifier makes it with its first line.
  const std::string unwantedPath = config.TRK_DIR.str() + config.UNWANTED.str();
  const std::string unwantedHost = Where(unwantedPath);
  const std::string unwantedLabel = "unwanted list " + unwantedHost;
  const AppendProbe probe = ProbeAppend(unwantedHost);
  const AppendVerdict verdict = JudgeAppend(probe);
  if (verdict == AppendVerdict::kCreatable) {
    list.Ok(unwantedLabel + ": " + AppendVerdictText(probe, unwantedHost) + " (no number is unwanted until then)");
    return;
  }
  if (probe.kind == FileKind::kMissing || verdict == AppendVerdict::kNotRegular) {
    list.Fail(unwantedLabel + ": " + AppendVerdictText(probe, unwantedHost));
    return;
  }
  const std::optional<std::string> count = CheckPrefixList(unwantedPath, unwantedLabel, "", list);
  if (!count) return;
  if (verdict != AppendVerdict::kAppends) {
    list.Fail(unwantedLabel + ": " + *count + "; " + AppendVerdictText(probe, unwantedHost) +
              ": a call-back that never answers cannot be added");
    return;
  }
  list.Ok(unwantedLabel + ": " + *count + ", " + AppendVerdictText(probe, unwantedHost));
}

void CheckLog(const VerifierConfig& config, Checklist& list) {
  const std::string host = Where(config.LOGFILE.view());
  const std::string label = "log " + host;
  const AppendProbe probe = ProbeAppend(host);
  const AppendVerdict verdict = JudgeAppend(probe);
  const std::string text = label + ": " + AppendVerdictText(probe, host);
  if (verdict == AppendVerdict::kAppends || verdict == AppendVerdict::kCreatable) {
    list.Ok(text);
  } else {
    list.Fail(text + ": a run ends at its start with \"" + LogOpenMessage(config.LOGFILE.view()) + "\"");
  }
}

}  // namespace

void CheckFiles(const VerifierConfig& config, Checklist& list) {
  CheckDirectory("MAX_DIR", config.MAX_DIR, list);
  CheckDropFile(config, list);
  CheckUserFile(config, list);
  CheckDirectory("TRK_DIR", config.TRK_DIR, list);
  for (const ScreenKey& screen : kScreens) CheckScreen(screen, config, list);
  CheckLists(config, list);
  CheckLog(config, list);
}

}  // namespace torvik
