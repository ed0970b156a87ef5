// The log's lines read back: the stamp, the event of every text the door
// writes (held to torvik(1)'s THE LOG), and the caller of an Open line.
#include "programs/trklog/log_line.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace torvik {
namespace {

TEST(LogLine, TheStampAndTheText) {
  const auto line = ParseLogLine("+ 05 Mar 09:07:03 TRK  Accepted number.");
  ASSERT_TRUE(line);
  EXPECT_EQ(line->stamp.day, 5);
  EXPECT_EQ(line->stamp.month, 3);
  EXPECT_EQ(line->stamp.seconds, 9 * 3600 + 7 * 60 + 3);
  EXPECT_EQ(line->text, "Accepted number.");
  const auto last = ParseLogLine("+ 31 Dec 23:59:59 TRK  ");
  ASSERT_TRUE(last);
  EXPECT_EQ(last->stamp.month, 12);
  EXPECT_EQ(last->stamp.seconds, 86399);
  EXPECT_EQ(last->text, "");
}

TEST(LogLine, LinesOfNoSuchForm) {
  for (const char* line : {
           "",                                         // the empty line after a Close line
           "+ 05 Mar 09:07:03 TRK Accepted number.",   // one blank after the tag
           "+ 05 mar 09:07:03 TRK  Accepted number.",  // the month in lower case
           "+ 5 Mar 09:07:03 TRK  Accepted number.",
           "+ 00 Mar 09:07:03 TRK  x",
           "+ 32 Mar 09:07:03 TRK  x",
           "+ 05 Mar 24:00:00 TRK  x",
           "+ 05 Mar 09:60:00 TRK  x",
           "+ 05 Mar 09:07:60 TRK  x",
           "+ 05 Mar 09.07.03 TRK  x",
           "- 05 Mar 09:07:03 TRK  x",
           "+ 05 Mar 09:07:03 MAX  x",
           "+ 05 Mar 09:07:03 TRK",
       }) {
    EXPECT_FALSE(ParseLogLine(line)) << line;
  }
}

TEST(LogLine, EveryEventText) {
  struct Case {
    const char* text;
    LogEvent event;
  };
  const Case cases[] = {
      {"Open TORVIK v1.0\xE1, Pat Caller (Priv 10)", LogEvent::kOpen},
      {"Close TORVIK v1.0\xE1, Pat Caller (Priv 30)", LogEvent::kClose},
      {"Denied verification: Already verified.", LogEvent::kDenied},
      {"Denied verification: Local console.", LogEvent::kDenied},
      {"User supplied number: 613-555-1234", LogEvent::kNumberTyped},
      {"Number translated: 1-613-555-1234", LogEvent::kNumberTranslated},
      {"Number found in unwanted list.", LogEvent::kUnwanted},
      {"Duplicate phone number (Other User).", LogEvent::kDuplicate},
      {"Number listed as a toll call.", LogEvent::kToll},
      {"Call-back limit reached for this number.", LogEvent::kNumberLimit},
      {"Toll call-back limit reached for today.", LogEvent::kTollLimit},
      {"No valid number after 20 entries.", LogEvent::kFault},
      {"Accepted number.", LogEvent::kAccepted},
      {"Unable to open translate file.", LogEvent::kFault},
      {"Unable to open toll file.", LogEvent::kFault},
      {"Unable to open or create unwanted file.", LogEvent::kFault},
      {"Unable to write to unwanted file.", LogEvent::kFault},
      {"Unable to read call-back count file.", LogEvent::kFault},
      {"Unable to update call-back count file.", LogEvent::kFault},
      {"Out of file descriptors: unable to open \\MAX\\USER.BBS.", LogEvent::kFault},
      {"Password generated.", LogEvent::kCodeShown},
      {"User supplied password.", LogEvent::kCodeEntry},
      {"User aborted verification.", LogEvent::kAborted},
      {"Hang up.", LogEvent::kHangUp},
      {"Hang-up failed: carrier still present.", LogEvent::kHangUpFailed},
      {"Attempt 1: Dialing ...", LogEvent::kDial},
      {"Response: CONNECT 14400", LogEvent::kDialNote},
      {"No dial tone after 10 tries.", LogEvent::kDialNote},
      {"No modem result after 64 lines.", LogEvent::kDialNote},
      {"Adding user to unwanted file.", LogEvent::kDialNote},
      {"No dial tone: number not added to unwanted file.", LogEvent::kDialNote},
      {"Verification passed.", LogEvent::kPassed},
      {"Verification failed.", LogEvent::kFailed},
      {"Carrier lost.", LogEvent::kCarrierLost},
      {"Line lost.", LogEvent::kLineLost},
      {"Time limit.", LogEvent::kTimeLimit},
      {"Ended by signal SIGTERM.", LogEvent::kSignal},
      // Near misses are no event: a text must be whole where it is whole.
      {"Verification passed", LogEvent::kUnknown},
      {"Hang up. ", LogEvent::kUnknown},
      {"Carrier lost ...", LogEvent::kUnknown},
      {"An event of a later door.", LogEvent::kUnknown},
      {"", LogEvent::kUnknown},
  };
  for (const Case& c : cases) EXPECT_EQ(ClassifyEvent(c.text), c.event) << c.text;
}

// Each event torvik(1) lists under THE LOG is one the reader knows, so a
// line the door gains cannot pass unread without the page saying so.
TEST(LogLine, EveryEventOfTheManualPageIsKnown) {
  std::ifstream page(std::string(TORVIK_SOURCE_DIR) + "/man/torvik.1");
  ASSERT_TRUE(page);
  bool inLog = false;
  std::string previous;
  std::vector<std::string> events;
  for (std::string line; std::getline(page, line); previous = line) {
    if (line.rfind(".SH", 0) == 0) inLog = line == ".SH THE LOG";
    if (!inLog || (previous != ".TP" && previous != ".TQ") || line.rfind(".B \"", 0) != 0) continue;
    // ".B "Attempt \fIn\fB: Dialing ..."": the text with its roff fonts and escapes undone.
    std::string text;
    const std::string quoted = line.substr(4, line.rfind('"') - 4);
    for (std::size_t i = 0; i < quoted.size(); ++i) {
      if (quoted[i] == '\\' && i + 1 < quoted.size()) {
        const char next = quoted[++i];
        if (next == 'f') {
          ++i;  // a font change
        } else if (next == '(') {
          i += 2;  // a named glyph
          text += '?';
        } else {
          text += next == 'e' ? '\\' : next;
        }
      } else {
        text += quoted[i];
      }
    }
    events.push_back(text);
  }
  ASSERT_GT(events.size(), 30u) << "the page's events were not found";
  for (const std::string& event : events) EXPECT_NE(ClassifyEvent(event), LogEvent::kUnknown) << event;
}

TEST(LogLine, TheCallerOfAnOpenOrCloseText) {
  struct Case {
    const char* text;
    bool framed;
    const char* name;
    std::uint32_t priv;
  };
  const Case cases[] = {
      {"Open TORVIK v1.0\xE1, Pat Caller (Priv 10)", true, "Pat Caller", 10},
      {"Close TORVIK v1.0\xE1, Pat Caller (Priv 65535)", true, "Pat Caller", 65535},
      // An empty name: two blanks between the comma and the parenthesis.
      {"Open TORVIK v1.0\xE1,  (Priv 10)", true, "", 10},
      // A name that holds ", " and " (Priv " itself: the last one ends it.
      {"Open TORVIK v1.0\xE1, Smith, J (Priv 3) (Priv 10)", true, "Smith, J (Priv 3)", 10},
      {"Open TORVIK v1.0\xE1, Pat Caller (Priv 1x)", false, "", 0},
      {"Open TORVIK v1.0\xE1, Pat Caller (Priv )", false, "", 0},
      {"Open TORVIK v1.0\xE1, Pat Caller (Priv 123456)", false, "", 0},
      {"Open TORVIK v1.0\xE1, Pat Caller", false, "", 0},
      {"Open TORVIK v1.0\xE1 (Priv 10)", false, "", 0},
  };
  for (const Case& c : cases) {
    const auto frame = ParseRunFrame(c.text);
    ASSERT_EQ(frame.has_value(), c.framed) << c.text;
    if (!frame) continue;
    EXPECT_EQ(frame->name, c.name) << c.text;
    EXPECT_EQ(frame->priv, c.priv) << c.text;
  }
}

}  // namespace
}  // namespace torvik
