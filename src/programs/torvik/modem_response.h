// modem_response.h - what a modem's result line means to the dial loop.
//
// The line's first characters, upper-cased, are compared in a fixed order
// with the known results; what follows them is ignored, so CONNECT 14400/ARQ
// is a connection and NO DIALTONE a missing dial tone. "TIME OUT" and
// "CARRIER DETECTED" are the modem reader's own texts for a line that never
// came. Pure.
#pragma once

#include "support/pstring.h"

namespace torvik {

// The modem reader's texts when no line came.
inline constexpr char kTimedOutResponse[] = "TIME OUT";
inline constexpr char kCarrierResponse[] = "CARRIER DETECTED";

enum class DialState {
  kCountedFailure,   // no answer in time, busy, no carrier: the attempt is spent
  kUncountedRedial,  // no dial tone: dial again under the same attempt number
  kReadAnotherLine,  // not a result (OK, RING, an echo): the attempt goes on
  kFinished,         // connected (or, set by the loop, the attempts are spent)
};

DialState ClassifyResponse(const PString& response) noexcept;

// The response as the sysop's console may show it through the coded output:
// the bytes that would act there (a colour lead-in, BEL, BS, LF, CR) become '.'.
PString PrintableResponse(const PString& response) noexcept;

}  // namespace torvik
