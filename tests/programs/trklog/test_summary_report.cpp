// The summary written out: the tables as the sysop reads them, CSV, what a
// terminal is sent of the log's bytes, and the screen file byte for byte.
#include "programs/trklog/summary_report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace torvik {
namespace {

const std::int32_t kFifth = JulianDay(3, 5, 2026);

Summary Example() {
  CallRecord passed;
  passed.julianDay = kFifth;
  passed.caller = "M\x81ller, J ~x~";  // Müller in code page 437, a comma, tildes
  passed.number = "1-613-555-1234";
  passed.dials = 1;
  passed.toll = true;
  passed.outcome = Outcome::kPassed;
  CallRecord failed = passed;
  failed.outcome = Outcome::kFailed;
  CallRecord limited = passed;
  limited.dials = 0;
  limited.outcome = Outcome::kOverLimit;
  return Summarise({passed, failed, failed, limited}, 0);
}

std::string Joined(const std::vector<ReportRow>& rows) {
  std::string text;
  for (const ReportRow& row : rows) text += row.text + "\n";
  return text;
}

TEST(SummaryReport, TheTables) {
  EXPECT_EQ(Joined(SummaryRows(Example(), false)),
            "Calls by day\n"
            "Day        Calls Passed Failed NoConnect Refused Limit Toll\n"
            "2026-03-05     4      1      2         0       0     1    4\n"
            "Total          4      1      2         0       0     1    4\n"
            "\n"
            "Calls that ended otherwise, by day\n"
            "Day        Aborted Unconfirmed TimeLimit Carrier LineLost HangUp Signal Other\n"
            "2026-03-05       0           0         0       0        0      0      0     0\n"
            "Total            0           0         0       0        0      0      0     0\n"
            "\n"
            "Numbers called back most\n"
            "Number         CallBacks Dials Passed Failed NoConnect Limit\n"
            "1-613-555-1234         3     3      1      2         0     1\n"
            "\n"
            "Callers who failed more than once\n"
            "Caller        Failures Calls LastNumber\n"
            "M\x81ller, J ~x~        2     4 1-613-555-1234\n");
  EXPECT_EQ(Joined(SummaryRows(Summarise({}, 0), false)), "No calls in these logs.\n");
}

TEST(SummaryReport, TheCsv) {
  EXPECT_EQ(SummaryCsv(Example()),
            "date,calls,passed,failed,no_connection,refused,over_limit,toll,aborted,unconfirmed,time_limit,"
            "carrier_lost,line_lost,hang_up_failed,signal,other\n"
            "2026-03-05,4,1,2,0,0,1,4,0,0,0,0,0,0,0,0\n"
            "\n"
            "number,call_backs,dials,passed,failed,no_connection,over_limit\n"
            "1-613-555-1234,3,3,1,2,0,1\n"
            "\n"
            "caller,failures,calls,last_number\n"
            "\"M\x81ller, J ~x~\",2,4,1-613-555-1234\n");
}

TEST(SummaryReport, NoByteOfTheLogActsOnTheTerminal) {
  // ESC, CSI in 8 bits, BEL, CR, DEL, the colour code: all shown as "?".
  const std::string bytes("a\x1b[2J\x9b\x07\r\x7f\x01z\n", 12);
  EXPECT_EQ(TerminalText(bytes, true), "a?[2J\xC2\xA2????z\n");
  EXPECT_EQ(TerminalText(bytes, false), "a?[2Jc????z\n");
  // Code page 437 as UTF-8 glyphs, or bytes a terminal of 8 bits shows.
  EXPECT_EQ(TerminalText("M\x81ller \xE1 \xC9", true), "M\xC3\xBCller \xC3\x9F \xE2\x95\x94");
  EXPECT_EQ(TerminalText("M\x81ller \xC9", false), "Muller \xC9");
}

TEST(SummaryReport, TheScreenFile) {
  const std::vector<ReportRow> rows = SummaryRows(Example(), true);
  const std::string screen = ScreenFile(rows);
  // Each row a colour code and its text, CR LF; titles yellow, headings
  // light cyan, rows light grey, totals white.
  EXPECT_EQ(screen.substr(0, 21),
            "\x01\x0E"
            "Calls by day\r\n\x01\x0B"
            "Day");
  EXPECT_NE(screen.find("\r\n\x01\x07"
                        "2026-03-05     4"),
            std::string::npos);
  EXPECT_NE(screen.find("\r\n\x01\x0F"
                        "Total          4"),
            std::string::npos);
  EXPECT_NE(screen.find("\r\n\x01\x07\r\n\x01\x0E"
                        "Numbers called back most\r\n"),
            std::string::npos);
  // A bulletin shows no caller's whole number; a tilde of a name stays one.
  EXPECT_NE(screen.find("\x01\x07"
                        "1-613-555-####         3"),
            std::string::npos);
  EXPECT_EQ(screen.find("1234"), std::string::npos);
  EXPECT_NE(screen.find("\x01\x07M\x81ller, J ~x~        2     4 1-613-555-####\r\n"), std::string::npos);
  EXPECT_EQ(screen.substr(screen.size() - 2), "\r\n");
  // A control byte of a name cannot become a colour code.
  const std::string evil = ScreenFile({{RowKind::kRow, std::string("\x01\x0F"
                                                                   "x\x1b",
                                                                   4)}});
  EXPECT_EQ(evil, std::string("\x01\x07??x?\r\n", 8));
}

}  // namespace
}  // namespace torvik
