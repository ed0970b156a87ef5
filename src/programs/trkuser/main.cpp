// main.cpp - the record tool: shows the fields of Maximus user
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
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "board/drop_file.h"
#include "board/user_record.h"
#include "platform/regular_file.h"
#include "platform/wall_clock.h"
#include "programs/trkuser/user_record_fields.h"
#include "support/escaped_text.h"

namespace {

using namespace torvik;

constexpr int kFailed = 1;
constexpr int kNameColumn = 16;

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

void PrintField(const RecordField& field, const std::string& value) {
  std::printf("  %-*.*s%s\n", kNameColumn, static_cast<int>(field.name.size()), field.name.data(), value.c_str());
}

// The file opened for reading, or none after the tool's message. Only a
// regular file is a record file: a FIFO would hold the open, a device or a
// directory never reads as one.
FileDescriptor OpenRecordFile(const std::string& path) {
  FileDescriptor file = OpenRegularFile(path, O_RDONLY);
  if (!file) std::fprintf(stderr, "trkuser: cannot open %s\n", EscapeText(path).c_str());
  return file;
}

// Every record of the file; false when it cannot be read or ends in part of one.
bool ShowFile(const std::string& path) {
  const FileDescriptor file = OpenRecordFile(path);
  if (!file) return false;
  UserRecord record;
  unsigned number = 0;
  for (;;) {
    const ssize_t count = ReadFully(file.get(), record.bytes().data(), UserRecord::kSize);
    if (count < 0) {
      std::fprintf(stderr, "trkuser: cannot read %s\n", EscapeText(path).c_str());
      return false;
    }
    const auto got = static_cast<std::size_t>(count);
    if (got == 0) break;
    if (got < UserRecord::kSize) {
      std::printf("%s: %zu bytes after the last whole record\n", EscapeText(path).c_str(), got);
      return false;
    }
    std::printf("%s: record %u\n", EscapeText(path).c_str(), ++number);
    for (const RecordField& field : RecordFields()) PrintField(field, FieldText(record, field));
  }
  if (number == 0) std::printf("%s: no records\n", EscapeText(path).c_str());
  return true;
}

// The first record of a file, or nothing (with a message) when it has none.
std::optional<UserRecord> FirstRecord(const std::string& path) {
  const FileDescriptor file = OpenRecordFile(path);
  if (!file) return std::nullopt;
  UserRecord record;
  if (ReadFully(file.get(), record.bytes().data(), UserRecord::kSize) != static_cast<ssize_t>(UserRecord::kSize)) {
    std::fprintf(stderr, "trkuser: %s does not hold a whole record\n", EscapeText(path).c_str());
    return std::nullopt;
  }
  return record;
}

bool ShowChanges(const std::string& beforePath, const std::string& afterPath) {
  const std::optional<UserRecord> before = FirstRecord(beforePath);
  const std::optional<UserRecord> after = FirstRecord(afterPath);
  if (!before || !after) return false;
  std::vector<bool> known(UserRecord::kSize, false);
  bool changed = false;
  for (const RecordField& field : RecordFields()) {
    const std::string was = FieldText(*before, field);
    const std::string now = FieldText(*after, field);
    if (was != now) {
      PrintField(field, was + " -> " + now);
      changed = true;
    }
  }
  // The known fields' bytes; for a text, only up to its NUL counts.
  for (const RecordField& field : RecordFields()) {
    std::size_t width = field.width;
    if (field.kind == RecordField::Kind::kByte || field.kind == RecordField::Kind::kEmulation) width = 1;
    if (field.kind == RecordField::Kind::kWord) width = 2;
    if (field.kind == RecordField::Kind::kLong || field.kind == RecordField::Kind::kDosDate) width = 4;
    if (field.kind == RecordField::Kind::kText) {
      const std::size_t shown = std::max(AsciizToStr(before->bytes().data() + field.offset, field.width).size(),
                                         AsciizToStr(after->bytes().data() + field.offset, field.width).size());
      width = std::min(field.width, shown + 1);
    }
    for (std::size_t i = 0; i < width; ++i) known[field.offset + i] = true;
  }
  unsigned others = 0;
  for (std::size_t i = 0; i < UserRecord::kSize; ++i) {
    if (!known[i] && before->bytes()[i] != after->bytes()[i]) ++others;
  }
  if (others > 0) std::printf("  %u other bytes differ\n", others);
  if (!changed && others == 0) std::printf("  no field changed\n");
  return true;
}

bool Append(const std::string& path, const UserRecord& record) {
  const FileDescriptor file = OpenForAppend(path);
  if (!file) {
    std::fprintf(stderr, "trkuser: cannot open %s: %s\n", EscapeText(path).c_str(), std::strerror(errno));
    return false;
  }
  struct stat status {};
  if (::fstat(file.get(), &status) != 0 || status.st_size % static_cast<off_t>(UserRecord::kSize) != 0) {
    std::fprintf(stderr, "trkuser: %s does not end with a whole record\n", EscapeText(path).c_str());
    return false;
  }
  // One write: a record is never torn by another writer's append.
  ssize_t put;
  do {
    put = ::write(file.get(), record.bytes().data(), UserRecord::kSize);
  } while (put < 0 && errno == EINTR);
  if (put != static_cast<ssize_t>(UserRecord::kSize)) {
    std::fprintf(stderr, "trkuser: cannot write %s\n", EscapeText(path).c_str());
    return false;
  }
  return true;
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
    return ShowChanges(arguments[1], arguments[2]) ? 0 : kFailed;
  }
  if (mode == "--make" || mode == "--add") {
    if (arguments.size() < 2 || arguments.size() % 2 != 0) {
      Usage();
      return kFailed;
    }
    UserRecord record;
    const Date today = TodayDate();
    for (std::size_t i = 2; i + 1 < arguments.size(); i += 2) {
      const std::string& option = arguments[i];
      const RecordField* field = option.rfind("--", 0) == 0 ? FindRecordField(option.substr(2)) : nullptr;
      if (field == nullptr) {
        std::fprintf(stderr, "trkuser: unknown field %s\n", EscapeText(option).c_str());
        Usage();
        return kFailed;
      }
      std::string error;
      if (!SetFieldText(record, *field, arguments[i + 1], today, error)) {
        std::fprintf(stderr, "trkuser: %s\n", EscapeText(error).c_str());
        return kFailed;
      }
    }
    const std::string& path = arguments[1];
    if (mode == "--add") return Append(path, record) ? 0 : kFailed;
    // Written back, such a file keeps all but its first record: a USER.BBS
    // named by a slip would have its first user replaced.
    struct stat existing {};
    if (stat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode) &&
        existing.st_size > static_cast<off_t>(UserRecord::kSize)) {
      std::fprintf(stderr, "trkuser: %s holds more than one record; remove it first, or use --add\n",
                   EscapeText(path).c_str());
      return kFailed;
    }
    if (WriteDropFile(path, record) != DropWriteStatus::kWritten) {
      std::fprintf(stderr, "trkuser: cannot write %s\n", EscapeText(path).c_str());
      return kFailed;
    }
    return 0;
  }
  bool ok = true;
  for (const std::string& path : arguments) ok = ShowFile(path) && ok;
  return ok ? 0 : kFailed;
}
