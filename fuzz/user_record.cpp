// The user record's accessors on any 460 bytes: texts kept within their
// fields and up to their NUL, every write touching its own field only, and a
// drop file of any length read whole or refused.
//
// Input: the record's bytes (filled up to 460 with zeros), then what to store.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "board/drop_file.h"
#include "board/user_record.h"
#include "fuzz_support.h"

namespace {

using torvik::PString;
using torvik::UserRecord;

// The text of a field up to its first NUL, never past the field.
std::string_view FieldText(const UserRecord& record, std::size_t offset, std::size_t width) {
  std::string_view field(reinterpret_cast<const char*>(record.bytes().data()) + offset, width);
  return field.substr(0, field.find('\0'));
}

// Every byte outside [offset, offset + width) is as it was.
bool OnlyFieldChanged(const UserRecord& before, const UserRecord& after, std::size_t offset, std::size_t width) {
  for (std::size_t i = 0; i < UserRecord::kSize; ++i) {
    if ((i < offset || i >= offset + width) && before.bytes()[i] != after.bytes()[i]) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static torvik::fuzz::MemoryFile file;
  UserRecord::Bytes bytes{};
  std::memcpy(bytes.data(), data, std::min(size, bytes.size()));
  const UserRecord record(bytes);
  const std::string_view rest =
      size > bytes.size() ? torvik::fuzz::AsText(data + bytes.size(), size - bytes.size()) : std::string_view();

  FUZZ_CHECK(record.UserName().view() == FieldText(record, UserRecord::kUserNameOffset, UserRecord::kUserNameWidth));
  FUZZ_CHECK(record.Phone().view() == FieldText(record, UserRecord::kPhoneOffset, UserRecord::kPhoneWidth));
  FUZZ_CHECK(record.VerifiedPhone().view() ==
             FieldText(record, UserRecord::kVerifiedPhoneOffset, UserRecord::kVerifiedPhoneWidth));
  const PString columns = record.NameIn30Columns();
  FUZZ_CHECK(columns.size() == 30);
  const PString userName = record.UserName();
  const std::string_view name = userName.view();
  FUZZ_CHECK(columns.view().substr(0, std::min<std::size_t>(name.size(), 30)) == name.substr(0, 30));
  record.MinutesLeft();
  record.Emulation();
  record.XpPriv();
  record.XpDate();
  record.XpMins();
  record.XpFlag();
  record.Priv();

  // A verified number is cut to leave room for its NUL, within its field.
  const PString number(rest.substr(0, PString::kMaxLength));
  UserRecord changed = record;
  changed.SetVerifiedPhone(number);
  FUZZ_CHECK(OnlyFieldChanged(record, changed, UserRecord::kVerifiedPhoneOffset, UserRecord::kVerifiedPhoneWidth));
  const std::string_view upToNul = number.view().substr(0, number.view().find('\0'));
  FUZZ_CHECK(changed.VerifiedPhone().view() == upToNul.substr(0, UserRecord::kVerifiedPhoneWidth - 1));

  // Numbers written are read back and touch nothing else.
  std::uint32_t value = 0;
  std::memcpy(&value, data, std::min<std::size_t>(size, 4));
  UserRecord priv = record;
  priv.SetPriv(static_cast<std::uint16_t>(value));
  FUZZ_CHECK(priv.Priv() == static_cast<std::uint16_t>(value));
  FUZZ_CHECK(priv.bytes()[UserRecord::kPrivOffset] == static_cast<std::uint8_t>(value));  // little-endian
  FUZZ_CHECK(OnlyFieldChanged(record, priv, UserRecord::kPrivOffset, 2));
  UserRecord expiry = record;
  expiry.SetXpDate(value);
  FUZZ_CHECK(expiry.XpDate() == value);
  FUZZ_CHECK(OnlyFieldChanged(record, expiry, UserRecord::kXpDateOffset, 4));

  // The drop file: a file of exactly one record is read, any other is a
  // refusal that leaves the record alone.
  UserRecord read = changed;
  const torvik::DropFileStatus status = torvik::ReadDropFile(file.Hold(torvik::fuzz::AsText(data, size)), read);
  if (size == UserRecord::kSize) {
    FUZZ_CHECK(status == torvik::DropFileStatus::kRead);
    FUZZ_CHECK(read == record);
  } else {
    FUZZ_CHECK(status == (size < UserRecord::kSize ? torvik::DropFileStatus::kShortRecord
                                                   : torvik::DropFileStatus::kNotOneRecord));
    FUZZ_CHECK(read == changed);
  }
  return 0;
}
