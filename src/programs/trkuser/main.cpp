// main.cpp - trkuser, the record tool: shows the fields of Maximus user
// records (a drop file, or every record of a USER.BBS), makes a record from
// options, and shows what changed between two records.
//
//   trkuser FILE...                          every record, field by field
//   trkuser --make FILE [--FIELD VALUE]...   FILE made anew with one record
//   trkuser --add FILE [--FIELD VALUE]...    one record added to FILE's end
//   trkuser --changes BEFORE AFTER           the fields that differ
//
// A record made here has every byte that no option names set to zero. Texts
// are shown and taken with unprintable bytes as \xNN, the code page's letters
// as UTF-8 characters when the locale's character set is UTF-8
// (user_record_fields.h).
// Exit code 0; 1 when a file cannot be read or written or ends in part of a
// record; 2 for a command line that is none of the above (the usage follows)
// or a value that does not fit its field.
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "board/user_record.h"
#include "platform/console/terminal_console.h"
#include "platform/standard_options.h"
#include "platform/wall_clock.h"
#include "programs/trkuser/record_commands.h"
#include "programs/trkuser/user_record_fields.h"
#include "support/escaped_text.h"

namespace {

using namespace torvik;

constexpr int kFailed = 1;
constexpr std::string_view kOptionMark = "--";

// The usage, its last line the fields by name.
std::string UsageText() {
  std::string text =
      "usage: trkuser FILE...                          show every record of each file\n"
      "       trkuser --make FILE [--FIELD VALUE]...   make FILE anew, holding one record\n"
      "       trkuser --add FILE [--FIELD VALUE]...    add one record at the end of FILE\n"
      "       trkuser --changes BEFORE AFTER           show the fields that differ\n"
      "fields:";
  for (const RecordField& field : RecordFields()) text.append(" ").append(field.name);
  return text + "\n";
}

}  // namespace

int main(int argc, char** argv) {
  const std::string usage = UsageText();
  const ProgramText program{"trkuser", usage};
  if (const std::optional<int> answered = AnswerHelpOrVersion(argc, argv, program)) return *answered;
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  if (arguments.empty()) return ReportUsageError(program, "no file named");
  // A UTF-8 terminal reads and types the code page's letters as characters.
  const TextForm form = LocaleIsUtf8() ? TextForm::kGlyphs : TextForm::kEscaped;
  const std::string& mode = arguments[0];
  if (mode == "--changes") {
    if (arguments.size() != 3) return ReportUsageError(program, "--changes takes two files");
    return trkuser::ShowChanges(arguments[1], arguments[2], form) ? 0 : kFailed;
  }
  if (mode == "--make" || mode == "--add") {
    if (arguments.size() < 2 || arguments.size() % 2 != 0) {
      return ReportUsageError(program, mode + " takes a file, then --FIELD VALUE pairs");
    }
    bool unknownField = false;
    const std::optional<UserRecord> record =
        trkuser::RecordFromOptions(std::span(arguments).subspan(2), TodayDate(), unknownField, form);
    if (!record) {
      // The message is out; the usage follows a name that is no field.
      if (unknownField) std::fputs(usage.c_str(), stderr);
      return kUsageErrorExit;
    }
    const std::string& path = arguments[1];
    const bool written = mode == "--add" ? trkuser::AddRecord(path, *record) : trkuser::MakeFile(path, *record);
    return written ? 0 : kFailed;
  }
  // A file whose name starts so is named ./--NAME.
  if (mode.starts_with(kOptionMark)) return ReportUsageError(program, "unknown option " + EscapeText(mode));
  bool ok = true;
  for (const std::string& path : arguments) ok = trkuser::ShowFile(path, form) && ok;
  return ok ? 0 : kFailed;
}
