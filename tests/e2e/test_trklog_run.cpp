// trklog on the log of whole calls: the built torvik against the built
// modemsim, under a call-back budget that the calls reach and that refuses
// the later ones, then the built trklog on the log they made, also while a
// call is still on line; and trklog's own answers and slips.
#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "modemsim_process.h"
#include "test_torvik_process.h"

namespace torvik::e2e {
namespace {

constexpr int kCallMs = 90000;
constexpr char kHeading[] = "; call-backs of one day, kept by torvik: date, call-backs, toll call-backs, number\r\n";
constexpr char kDaysHeading[] =
    "date,calls,passed,failed,no_connection,refused,over_limit,toll,aborted,unconfirmed,time_limit,carrier_lost,"
    "line_lost,hang_up_failed,signal,other\n";

// Today as the door writes it in the count file.
std::string Today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", &local);
  return text;
}

tools_e2e::ToolRun Trklog(const BoardTree& board, const std::vector<std::string>& arguments) {
  return tools_e2e::RunTool("trklog", arguments, board.root(), {.errorsInOutput = true});
}

// One call of the caller whose record holds `phone`, through a modemsim of
// its own; the exit code, or -1.
struct Call {
  std::string phone;
  std::vector<std::string> scenario = {};
  int exitCode;
};

TEST(TrklogOnCalls, ABudgetReachedAndTheCallsCounted) {
  BoardTree board;
  board.WriteConfig("DAILY_NUMBER_LIMIT 1\r\nDAILY_TOLL_LIMIT 1\r\nLOG_RESPONSE\r\n");
  board.Write("max/torvik/TRNSLATE.CFG", "; nothing translated\r\n");
  board.Write("max/torvik/TOLL.CFG", "1-613-555  ; across the river\r\n");
  board.Write("max/torvik/UNWANTED.CFG", "");
  for (const char* screen : {"INTRO", "DENY", "PASSCODE", "READY", "PASS", "FAIL"}) {
    board.Write(std::string("max/torvik/") + screen + ".SCR", std::string("[") + screen + "]\r\n");
  }

  // The first call-back of the day to the number, and the board's one toll
  // call-back; trklog run while it is being dialled counts nothing yet.
  {
    board.Write("max/lastuser.bbs", UserRecordBytes({.emulation = 1}));
    ModemsimProcess modemsim({"--once", "--dial", "connect 14400 after 3"});
    const std::string url = modemsim.Url();
    ASSERT_NE(url, "rfc2217://127.0.0.1:0") << modemsim.Output();
    TorvikProcess torvik(board.root(), {"-P1", "-B38400"}, {{"TORVIK_COM1", url}, {"LANG", "C.UTF-8"}});
    ASSERT_TRUE(modemsim.WaitFor("modem: dial 1:", kCallMs)) << modemsim.Output();
    const tools_e2e::ToolRun during = Trklog(board, {"-Ctorvik.cfg", "--csv"});
    EXPECT_EQ(during.exitCode, 0) << during.output;
    EXPECT_NE(
        during.output.find("trklog: TORVIK.LOG: its last call has no Close line yet (on line now?), not counted\n"),
        std::string::npos)
        << during.output;
    EXPECT_NE(during.output.find(std::string(kDaysHeading) + "\nnumber,"), std::string::npos) << during.output;
    EXPECT_EQ(torvik.WaitExit(kCallMs), 0) << torvik.Output();
    EXPECT_EQ(modemsim.WaitExit(), 0) << modemsim.Output();
  }
  EXPECT_EQ(board.Read("max/torvik/CALLBACK.DAT"), std::string(kHeading) + Today() + " 1 1 1-613-555-1234\r\n");

  // The number again, and another toll number: both refused before the
  // code is shown, with the DENY screen, and nothing dialled.
  for (const std::string phone : {"613-555-1234", "613-555-9999"}) {
    SCOPED_TRACE(phone);
    board.Write("max/lastuser.bbs", UserRecordBytes({.emulation = 1, .phone = phone}));
    ModemsimProcess modemsim({"--once"});
    const std::string url = modemsim.Url();
    TorvikProcess torvik(board.root(), {"-P1", "-B38400"}, {{"TORVIK_COM1", url}, {"LANG", "C.UTF-8"}});
    EXPECT_EQ(torvik.WaitExit(kCallMs), 1) << torvik.Output();
    EXPECT_EQ(modemsim.WaitExit(), 0) << modemsim.Output();
    EXPECT_EQ(modemsim.Output().find("modem: dial"), std::string::npos) << modemsim.Output();
    EXPECT_NE(torvik.Output().find("[DENY]"), std::string::npos) << torvik.Output();
  }
  const std::string log = board.Read("TORVIK.LOG");
  EXPECT_NE(log.find("TRK  Number translated: 1-613-555-1234\r\n"), std::string::npos) << log;
  const std::size_t numberLimit = log.find("TRK  Call-back limit reached for this number.\r\n");
  const std::size_t tollLimit = log.find("TRK  Toll call-back limit reached for today.\r\n");
  EXPECT_NE(numberLimit, std::string::npos) << log;
  EXPECT_NE(tollLimit, std::string::npos) << log;
  EXPECT_LT(numberLimit, tollLimit) << log;
  EXPECT_EQ(board.Read("max/torvik/CALLBACK.DAT"), std::string(kHeading) + Today() + " 1 1 1-613-555-1234\r\n");

  // Three calls: one passed, two over the budget, all three toll calls.
  const tools_e2e::ToolRun csv = Trklog(board, {"-Ctorvik.cfg", "--csv"});
  EXPECT_EQ(csv.exitCode, 0) << csv.output;
  EXPECT_EQ(csv.output, std::string(kDaysHeading) + Today() +
                            ",3,1,0,0,0,2,3,0,0,0,0,0,0,0,0\n"
                            "\n"
                            "number,call_backs,dials,passed,failed,no_connection,over_limit\n"
                            "1-613-555-1234,1,1,1,0,0,1\n"
                            "1-613-555-9999,0,0,0,0,0,1\n"
                            "\n"
                            "caller,failures,calls,last_number\n");
  // The same as the sysop reads it, and for a bulletin.
  const tools_e2e::ToolRun tables = Trklog(board, {"-Ctorvik.cfg", "--since", Today()});
  EXPECT_EQ(tables.exitCode, 0);
  EXPECT_NE(tables.output.find(Today() + "     3      1      0         0       0     2    3\n"), std::string::npos)
      << tables.output;
  const tools_e2e::ToolRun screen = Trklog(board, {"TORVIK.LOG", "--screen", "max/torvik/STATS"});
  EXPECT_EQ(screen.exitCode, 0) << screen.output;
  EXPECT_EQ(screen.output, "");
  const std::string bulletin = board.Read("max/torvik/STATS.SCR");
  EXPECT_EQ(bulletin.substr(0, 16),
            "\x01\x0E"
            "Calls by day\r\n");
  EXPECT_NE(bulletin.find("\x01\x07"
                          "1-613-555-####         1     1      1"),
            std::string::npos)
      << bulletin;
  EXPECT_EQ(bulletin.find("1234"), std::string::npos) << "no caller's whole number on a bulletin";
}

TEST(TrklogRun, ItsAnswersAndSlips) {
  BoardTree board;
  struct Case {
    std::vector<std::string> arguments;
    int exitCode;
    std::string output;  // standard output and error together, from its start
  };
  board.WriteConfig("LOGFILE logs/TORVIK.LOG\r\n");
  const Case cases[] = {
      {{"--since", "yesterday"}, 2, "trklog: --since yesterday: not a date (YYYY-MM-DD or month/day/year)\nusage: "},
      {{"-Cmissing.cfg"}, 1, "trklog: Unable to open missing.cfg\n"},
      {{"-Ctorvik.cfg"}, 1, "trklog: no log of LOGFILE logs/TORVIK.LOG for any node is there"},
      {{"-Ctorvik.cfg", "--node", "2"}, 1, "trklog: no log of LOGFILE logs/TORVIK.LOG for node 2 is there"},
      {{"nolog.log"}, 1, "trklog: unable to read nolog.log: No such file or directory\n"},
  };
  for (const Case& c : cases) {
    const tools_e2e::ToolRun run = Trklog(board, c.arguments);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments[0] << "\n" << run.output;
    EXPECT_EQ(run.output.substr(0, c.output.size()), c.output) << run.output;
  }
  // Node 2's log of the configuration, a hostile name in it shown harmless.
  board.Write("logs/TORV02.LOG",
              "+ 05 Mar 09:07:03 TRK  Open TORVIK v1.0\xE1, Eve\x1b]0;owned\x07 (Priv 10)\r\n"
              "+ 05 Mar 09:07:10 TRK  Number translated: 1-613-555-1234\r\n"
              "+ 05 Mar 09:07:11 TRK  Verification failed.\r\n"
              "+ 05 Mar 09:07:12 TRK  Close TORVIK v1.0\xE1, Eve\x1b]0;owned\x07 (Priv 10)\r\n\r\n"
              "+ 05 Mar 09:08:03 TRK  Open TORVIK v1.0\xE1, Eve\x1b]0;owned\x07 (Priv 10)\r\n"
              "+ 05 Mar 09:08:11 TRK  Verification failed.\r\n"
              "+ 05 Mar 09:08:12 TRK  Close TORVIK v1.0\xE1, Eve\x1b]0;owned\x07 (Priv 10)\r\n\r\n");
  const tools_e2e::ToolRun run = Trklog(board, {"-Ctorvik.cfg", "--node", "2"});
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("Eve?]0;owned?        2     2 1-613-555-1234\n"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find('\x1b'), std::string::npos);
  EXPECT_EQ(run.output.find('\x07'), std::string::npos);
}

}  // namespace
}  // namespace torvik::e2e
