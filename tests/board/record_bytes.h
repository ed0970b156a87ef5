// record_bytes.h - user records for tests: every byte distinct from its
// neighbours, so a field written one byte off or a byte not carried shows.
#pragma once

#include <cstring>
#include <string>
#include <string_view>

#include "board/user_record.h"

namespace torvik::testing {

inline UserRecord PatternedRecord() {
  UserRecord record;
  for (std::size_t i = 0; i < UserRecord::kSize; ++i) {
    record.bytes()[i] = static_cast<std::uint8_t>((i * 7 + 3) & 0xFF);
  }
  return record;
}

// A text field filled with the text, a NUL, then the pattern left as it was.
inline void PutText(UserRecord& record, std::size_t offset, std::string_view text) {
  std::memcpy(record.bytes().data() + offset, text.data(), text.size());
  record.bytes()[offset + text.size()] = 0;
}

struct Caller {
  std::string name = "Pat Caller";
  std::string phone = "613-555-1234";
  std::uint16_t priv = 10;
  std::uint16_t minutes = 30;
  std::uint8_t emulation = 0;
  std::string verifiedPhone = "";
};

inline UserRecord CallerRecord(const Caller& caller) {
  UserRecord record = PatternedRecord();
  PutText(record, UserRecord::kUserNameOffset, caller.name);
  PutText(record, UserRecord::kPhoneOffset, caller.phone);
  PutText(record, UserRecord::kVerifiedPhoneOffset, caller.verifiedPhone);
  record.SetPriv(caller.priv);
  record.SetMinutesLeft(caller.minutes);
  record.bytes()[UserRecord::kEmulationOffset] = caller.emulation;
  return record;
}

inline std::string RecordText(const UserRecord& record) {
  return std::string(reinterpret_cast<const char*>(record.bytes().data()), record.bytes().size());
}

}  // namespace torvik::testing
