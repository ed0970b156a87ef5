// printable_name.cpp - control bytes and broken UTF-8 kept off the terminal.
#include "support/printable_name.h"

#include <cstddef>
#include <cstdint>

#include "support/outside_text.h"

namespace torvik {
namespace {

constexpr std::uint8_t kFirstNonAscii = 0x80;
constexpr std::uint32_t kLastC1Control = 0x9F;
constexpr std::uint32_t kFirstSurrogate = 0xD800;
constexpr std::uint32_t kLastSurrogate = 0xDFFF;
constexpr std::uint32_t kLastCodePoint = 0x10FFFF;
constexpr std::uint8_t kContinuationMask = 0xC0;
constexpr std::uint8_t kContinuationMark = 0x80;
constexpr std::uint8_t kContinuationBits = 0x3F;
constexpr unsigned kContinuationBitCount = 6;

// Length of the UTF-8 sequence that `lead` opens, and the smallest code point
// of that length (shorter forms are overlong); 0 when `lead` opens none.
struct Lead {
  std::size_t length;
  std::uint32_t bits;
  std::uint32_t smallest;
};

// The UTF-8 lead bytes: the marks of a 2-, 3- and 4-byte sequence under
// their masks, and the payload bits that each leaves.
struct LeadForm {
  std::uint8_t mask;
  std::uint8_t mark;
  std::uint8_t payload;
  Lead lead;
};
constexpr LeadForm kLeadForms[] = {
    {0xE0, 0xC0, 0x1F, {2, 0, 0x80}},
    {0xF0, 0xE0, 0x0F, {3, 0, 0x800}},
    {0xF8, 0xF0, 0x07, {4, 0, 0x10000}},
};

Lead ReadLead(std::uint8_t byte) noexcept {
  for (const LeadForm& form : kLeadForms) {
    if ((byte & form.mask) == form.mark) {
      Lead lead = form.lead;
      lead.bits = byte & form.payload;
      return lead;
    }
  }
  return {0, 0, 0};
}

}  // namespace

Utf8Character Utf8CharacterAt(std::string_view text, std::size_t at) noexcept {
  if (at >= text.size()) return {};
  Lead lead = ReadLead(static_cast<std::uint8_t>(text[at]));
  if (lead.length == 0 || text.size() - at < lead.length) return {};
  std::uint32_t codePoint = lead.bits;
  for (std::size_t i = 1; i < lead.length; ++i) {
    auto byte = static_cast<std::uint8_t>(text[at + i]);
    if ((byte & kContinuationMask) != kContinuationMark) return {};
    codePoint = (codePoint << kContinuationBitCount) | (byte & kContinuationBits);
  }
  if (codePoint < lead.smallest || codePoint > kLastCodePoint) return {};
  if (codePoint >= kFirstSurrogate && codePoint <= kLastSurrogate) return {};
  if (codePoint <= kLastC1Control) return {};
  return {static_cast<char32_t>(codePoint), lead.length};
}

std::string PrintableName(std::string_view name) {
  std::string shown;
  shown.reserve(name.size());
  std::size_t at = 0;
  while (at < name.size()) {
    auto byte = static_cast<std::uint8_t>(name[at]);
    if (byte < kFirstNonAscii) {
      shown += IsControlByte(byte) ? kUnshowable : name[at];
      ++at;
      continue;
    }
    std::size_t length = Utf8CharacterAt(name, at).length;
    if (length == 0) {
      shown += kUnshowable;
      ++at;
    } else {
      shown.append(name.substr(at, length));
      at += length;
    }
  }
  return shown;
}

}  // namespace torvik
