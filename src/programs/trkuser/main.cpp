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
// are shown and taken with unprintable bytes as \xNN (user_record_fields.h).
// Exit code 0, or 1 when a file cannot be read or written, an option is
// wrong, or a file ends in part of a record.
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "board/user_record.h"
#include "platform/wall_clock.h"
#include "programs/trkuser/record_commands.h"
#include "programs/trkuser/user_record_fields.h"

namespace {

using namespace torvik;

constexpr int kFailed = 1;

void Usage() {
  std::fputs(
      "usage: trkuser FILE...                          show every record of each file\n"
      "       trkuser --make FILE [--FIELD VALUE]...   make FILE anew, holding one record\n"
      "       trkuser --add FILE [--FIELD VALUE]...    add one record at the end of FILE\n"
      "       trkuser --changes BEFORE AFTER           show the fields that differ\n"
      "fields:",
      stderr);
  for (const RecordField& field : RecordFields())
    std::fprintf(stderr, " %.*s", static_cast<int>(field.name.size()), field.name.data());
  std::fputs("\n", stderr);
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  if (arguments.empty() || arguments[0] == "--help" || arguments[0] == "-h") {
    Usage();
    return arguments.empty() ? kFailed : 0;
  }
  const std::string& mode = arguments[0];
  if (mode == "--changes") {
    if (arguments.size() != 3) {
      Usage();
      return kFailed;
    }
    return trkuser::ShowChanges(arguments[1], arguments[2]) ? 0 : kFailed;
  }
  if (mode == "--make" || mode == "--add") {
    if (arguments.size() < 2 || arguments.size() % 2 != 0) {
      Usage();
      return kFailed;
    }
    bool unknownField = false;
    const std::optional<UserRecord> record =
        trkuser::RecordFromOptions(std::span(arguments).subspan(2), TodayDate(), unknownField);
    if (!record) {
      if (unknownField) Usage();
      return kFailed;
    }
    const std::string& path = arguments[1];
    const bool written = mode == "--add" ? trkuser::AddRecord(path, *record) : trkuser::MakeFile(path, *record);
    return written ? 0 : kFailed;
  }
  bool ok = true;
  for (const std::string& path : arguments) ok = trkuser::ShowFile(path) && ok;
  return ok ? 0 : kFailed;
}
