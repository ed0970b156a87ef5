// user_record.h - one record of the Maximus user file (USER.BBS), which is
// also the whole content of the drop file (LASTUSER.BBS).
//
// The record is kept as its 460 raw bytes; the accessors read and write the
// few fields the verifier knows, little-endian, at their fixed offsets. Every
// other byte is carried unchanged, so a record read and written back is the
// same byte for byte. Text fields are NUL-terminated; a text is read up to its
// NUL and never past its field, and written as the characters and one NUL
// within the field (cut to leave room for the NUL), the bytes after it kept.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "support/pstring.h"

namespace torvik {

class UserRecord {
 public:
  static constexpr std::size_t kSize = 460;

  // Field offsets and widths of the Maximus record.
  static constexpr std::size_t kUserNameOffset = 0;
  static constexpr std::size_t kUserNameWidth = 36;
  static constexpr std::size_t kPhoneOffset = 93;
  static constexpr std::size_t kPhoneWidth = 15;
  static constexpr std::size_t kMinutesLeftOffset = 110;
  static constexpr std::size_t kEmulationOffset = 133;
  static constexpr std::size_t kVerifiedPhoneOffset = 142;
  static constexpr std::size_t kVerifiedPhoneWidth = 38;  // up to XpPriv
  static constexpr std::size_t kXpPrivOffset = 180;
  static constexpr std::size_t kXpDateOffset = 182;
  static constexpr std::size_t kXpMinsOffset = 186;
  static constexpr std::size_t kXpFlagOffset = 190;
  static constexpr std::size_t kPrivOffset = 404;

  using Bytes = std::array<std::uint8_t, kSize>;

  UserRecord() = default;  // all zero
  explicit UserRecord(const Bytes& bytes) : bytes_(bytes) {}

  const Bytes& bytes() const noexcept { return bytes_; }
  Bytes& bytes() noexcept { return bytes_; }

  PString UserName() const noexcept;
  PString Phone() const noexcept;
  std::uint16_t MinutesLeft() const noexcept;
  void SetMinutesLeft(std::uint16_t minutes) noexcept;
  std::uint8_t Emulation() const noexcept;  // 0 plain text, 1 ANSI, 2 AVATAR
  PString VerifiedPhone() const noexcept;
  // Stores at most 37 characters and the NUL: never over XpPriv.
  void SetVerifiedPhone(const PString& number) noexcept;
  std::uint16_t XpPriv() const noexcept;
  void SetXpPriv(std::uint16_t priv) noexcept;
  std::uint32_t XpDate() const noexcept;
  void SetXpDate(std::uint32_t date) noexcept;
  std::uint32_t XpMins() const noexcept;
  void SetXpMins(std::uint32_t minutes) noexcept;
  std::uint8_t XpFlag() const noexcept;
  void SetXpFlag(std::uint8_t flag) noexcept;
  std::uint16_t Priv() const noexcept;
  void SetPriv(std::uint16_t priv) noexcept;

  // The name in exactly 30 columns: cut, or filled with blanks.
  PString NameIn30Columns() const noexcept;

  // Little-endian access to any offset, for the fields above.
  std::uint16_t Word(std::size_t offset) const noexcept;
  void SetWord(std::size_t offset, std::uint16_t value) noexcept;
  std::uint32_t Long(std::size_t offset) const noexcept;
  void SetLong(std::size_t offset, std::uint32_t value) noexcept;

  friend bool operator==(const UserRecord&, const UserRecord&) = default;

 private:
  Bytes bytes_{};
};

}  // namespace torvik
