// modem_response.cpp - the result table of the dial loop.
#include "programs/torvik/modem_response.h"

#include <cstdint>
#include <string_view>

#include "door/channel.h"
#include "platform/console/console.h"

namespace torvik {
namespace {

struct KnownResult {
  std::string_view start;
  DialState state;
};

// Tested in this order; the first whose text begins the line decides.
constexpr KnownResult kKnownResults[] = {
    {kTimedOutResponse, DialState::kCountedFailure},
    {kCarrierResponse, DialState::kFinished},
    {"CONNECT", DialState::kFinished},
    {"BUSY", DialState::kCountedFailure},
    {"NO DIAL", DialState::kUncountedRedial},
    {"NO CARRIER", DialState::kCountedFailure},
};

// The bytes that would act rather than show: the colour lead-in on its way
// through the coded output, and what the console moves or rings for.
constexpr std::uint8_t kActingBytes[] = {kColourCode, kBell, kBackspace, kLineFeed, kCarriageReturn};
constexpr char kShownForActing = '.';

}  // namespace

DialState ClassifyResponse(const PString& response) noexcept {
  for (const KnownResult& known : kKnownResults) {
    if (response.size() < known.start.size()) continue;
    const PString first = UpperStr(PString(response.view().substr(0, known.start.size())));
    if (first == known.start) return known.state;
  }
  return DialState::kReadAnotherLine;
}

PString PrintableResponse(const PString& response) noexcept {
  PString shown = response;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    for (std::uint8_t acting : kActingBytes) {
      if (static_cast<std::uint8_t>(shown[i]) == acting) shown[i] = kShownForActing;
    }
  }
  return shown;
}

}  // namespace torvik
