// record_commands.cpp - trkuser's commands: records shown, compared, made
// from options, written anew or added.
#include "programs/trkuser/record_commands.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "board/drop_file.h"
#include "platform/regular_file.h"
#include "programs/trkuser/user_record_fields.h"
#include "support/escaped_text.h"
#include "support/printable_name.h"

namespace torvik::trkuser {
namespace {

constexpr int kNameColumn = 16;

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

}  // namespace

bool ShowFile(const std::string& path, TextForm form) {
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
    for (const RecordField& field : RecordFields()) PrintField(field, FieldText(record, field, form));
  }
  if (number == 0) std::printf("%s: no records\n", EscapeText(path).c_str());
  return true;
}

bool ShowChanges(const std::string& beforePath, const std::string& afterPath, TextForm form) {
  const std::optional<UserRecord> before = FirstRecord(beforePath);
  const std::optional<UserRecord> after = FirstRecord(afterPath);
  if (!before || !after) return false;
  std::vector<bool> known(UserRecord::kSize, false);
  bool changed = false;
  for (const RecordField& field : RecordFields()) {
    const std::string was = FieldText(*before, field, form);
    const std::string now = FieldText(*after, field, form);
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

std::optional<UserRecord> RecordFromOptions(std::span<const std::string> options, const Date& today, bool& unknownField,
                                            TextForm form) {
  unknownField = false;
  UserRecord record;
  for (std::size_t i = 0; i + 1 < options.size(); i += 2) {
    const std::string& option = options[i];
    const RecordField* field = option.rfind("--", 0) == 0 ? FindRecordField(option.substr(2)) : nullptr;
    if (field == nullptr) {
      std::fprintf(stderr, "trkuser: unknown field %s\n", EscapeText(option).c_str());
      unknownField = true;
      return std::nullopt;
    }
    std::string error;
    if (!SetFieldText(record, *field, options[i + 1], today, error, form)) {
      // The refused text as typed, its UTF-8 kept and its control bytes masked.
      std::fprintf(stderr, "trkuser: %s\n", PrintableName(error).c_str());
      return std::nullopt;
    }
  }
  return record;
}

bool MakeFile(const std::string& path, const UserRecord& record) {
  // Written back, such a file keeps all but its first record: a USER.BBS
  // named by a slip would have its first user replaced.
  struct stat existing {};
  if (stat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode) &&
      existing.st_size > static_cast<off_t>(UserRecord::kSize)) {
    std::fprintf(stderr, "trkuser: %s holds more than one record; remove it first, or use --add\n",
                 EscapeText(path).c_str());
    return false;
  }
  if (WriteDropFile(path, record) != DropWriteStatus::kWritten) {
    std::fprintf(stderr, "trkuser: cannot write %s\n", EscapeText(path).c_str());
    return false;
  }
  return true;
}

bool AddRecord(const std::string& path, const UserRecord& record) {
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

}  // namespace torvik::trkuser
