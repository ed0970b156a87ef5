// The dial loop's result table, and a response made safe for the console.
#include <gtest/gtest.h>

#include "programs/torvik/modem_response.h"

namespace torvik {
namespace {

// The match starts at the first character and ignores case: "connect 2400" finishes the dialing,
// but " CONNECT" with its leading space and "CONNEC", one letter short, lead to reading another
// line. "CARRIER DETECTED" finishes while "CARRIER 14400" does not, so the first word alone does
// not decide there.
TEST(ModemResponse, ClassifiedByItsFirstCharactersUpperCased) {
  const struct {
    const char* line;
    DialState state;
  } cases[] = {
      {"CONNECT", DialState::kFinished},
      {"CONNECT 14400/ARQ", DialState::kFinished},
      {"connect 2400", DialState::kFinished},
      {"CARRIER DETECTED", DialState::kFinished},
      {"TIME OUT", DialState::kCountedFailure},
      {"BUSY", DialState::kCountedFailure},
      {"Busy signal", DialState::kCountedFailure},
      {"NO CARRIER", DialState::kCountedFailure},
      {"NO DIALTONE", DialState::kUncountedRedial},
      {"NO DIAL TONE", DialState::kUncountedRedial},
      {"no dialtone", DialState::kUncountedRedial},
      {"NO ANSWER", DialState::kReadAnotherLine},
      {"OK", DialState::kReadAnotherLine},
      {"RING", DialState::kReadAnotherLine},
      {"ERROR", DialState::kReadAnotherLine},
      {"ATDT1-613-555-1234", DialState::kReadAnotherLine},  // the command's echo
      {"CONNEC", DialState::kReadAnotherLine},              // shorter than the result
      {"CARRIER 14400", DialState::kReadAnotherLine},
      {" CONNECT", DialState::kReadAnotherLine},
      {"\xFE\x01junk", DialState::kReadAnotherLine},
  };
  // EXPECT_EQ lets the rows after a failed one still run, and the streamed line tells which row it
  // was.
  for (const auto& c : cases) EXPECT_EQ(ClassifyResponse(c.line), c.state) << c.line;
}

TEST(ModemResponse, BytesThatWouldActOnTheConsoleShowAsDots) {
  EXPECT_EQ(PrintableResponse("CONNECT 14400/ARQ"), "CONNECT 14400/ARQ");
  // The literal is split after \x0E because the B of BUSY is a hex digit and would be drawn into
  // the escape. \x01, \x07 and both \x08 turn into one dot each, so BUSY is followed by three,
  // while \x0E stays.
  EXPECT_EQ(PrintableResponse("\x01\x0E"
                              "BUSY\x07\x08\x08"),
            ".\x0E"
            "BUSY...");
  EXPECT_EQ(PrintableResponse("\x1B[2J\xE1"), "\x1B[2J\xE1");  // shown as glyphs by the console
}

}  // namespace
}  // namespace torvik
