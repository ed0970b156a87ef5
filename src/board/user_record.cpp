// user_record.cpp - the little-endian field accessors of the Maximus record.
#include "board/user_record.h"

namespace torvik {

namespace {
// Gives typed access to values that live only as raw bytes in the record's array. Two-byte fields
// go through Word and SetWord, four-byte fields are built from two of those, one-byte fields index
// the array directly, and texts are converted within their field's width. Since no decoded copy is
// kept, a setter's change shows at once in the matching getter and in bytes().
constexpr unsigned kFixedNameWidth = 30;
}  // namespace

std::uint16_t UserRecord::Word(std::size_t offset) const noexcept {
  // Bytes 0x34, 0x12 give 0x1234. The index is unchecked, so offset + 1 must stay below kSize.
  return static_cast<std::uint16_t>(bytes_[offset] | (bytes_[offset + 1] << 8));
}

void UserRecord::SetWord(std::size_t offset, std::uint16_t value) noexcept {
  bytes_[offset] = static_cast<std::uint8_t>(value & 0xFF);
  bytes_[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

std::uint32_t UserRecord::Long(std::size_t offset) const noexcept {
  // The high word is widened to 32 bits before the shift, because as a promoted int it could be
  // shifted into the sign bit. Words 0x5678 and 0x1234 give 0x12345678.
  return static_cast<std::uint32_t>(Word(offset)) | (static_cast<std::uint32_t>(Word(offset + 2)) << 16);
}

void UserRecord::SetLong(std::size_t offset, std::uint32_t value) noexcept {
  SetWord(offset, static_cast<std::uint16_t>(value & 0xFFFF));
  SetWord(offset + 2, static_cast<std::uint16_t>(value >> 16));
}

PString UserRecord::UserName() const noexcept { return AsciizToStr(bytes_.data() + kUserNameOffset, kUserNameWidth); }

PString UserRecord::Phone() const noexcept { return AsciizToStr(bytes_.data() + kPhoneOffset, kPhoneWidth); }

std::uint16_t UserRecord::MinutesLeft() const noexcept { return Word(kMinutesLeftOffset); }
void UserRecord::SetMinutesLeft(std::uint16_t minutes) noexcept { SetWord(kMinutesLeftOffset, minutes); }

std::uint8_t UserRecord::Emulation() const noexcept { return bytes_[kEmulationOffset]; }

PString UserRecord::VerifiedPhone() const noexcept {
  // The width stops a text without a NUL at byte 180, where XpPriv begins.
  return AsciizToStr(bytes_.data() + kVerifiedPhoneOffset, kVerifiedPhoneWidth);
}

void UserRecord::SetVerifiedPhone(const PString& number) noexcept {
  StrToAsciiz(number, bytes_.data() + kVerifiedPhoneOffset, kVerifiedPhoneWidth);
}

std::uint16_t UserRecord::XpPriv() const noexcept { return Word(kXpPrivOffset); }
void UserRecord::SetXpPriv(std::uint16_t priv) noexcept { SetWord(kXpPrivOffset, priv); }
std::uint32_t UserRecord::XpDate() const noexcept { return Long(kXpDateOffset); }
void UserRecord::SetXpDate(std::uint32_t date) noexcept { SetLong(kXpDateOffset, date); }
std::uint32_t UserRecord::XpMins() const noexcept { return Long(kXpMinsOffset); }
void UserRecord::SetXpMins(std::uint32_t minutes) noexcept { SetLong(kXpMinsOffset, minutes); }
std::uint8_t UserRecord::XpFlag() const noexcept { return bytes_[kXpFlagOffset]; }
void UserRecord::SetXpFlag(std::uint8_t flag) noexcept { bytes_[kXpFlagOffset] = flag; }
std::uint16_t UserRecord::Priv() const noexcept { return Word(kPrivOffset); }
void UserRecord::SetPriv(std::uint16_t priv) noexcept { SetWord(kPrivOffset, priv); }

// A 35-character name loses its last 5 characters; a 10-character one gains 20 blanks.
PString UserRecord::NameIn30Columns() const noexcept { return PadRight(UserName(), kFixedNameWidth, ' '); }

}  // namespace torvik
