// modem_response.cpp - the result table of the dial loop.
#include "verifier/modem_response.h"

#include <string_view>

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
constexpr char kActingBytes[] = {0x01, 0x07, 0x08, 0x0A, 0x0D};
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
    for (char acting : kActingBytes) {
      if (shown[i] == acting) shown[i] = kShownForActing;
    }
  }
  return shown;
}

}  // namespace torvik
