// Reading TORVIK.CFG over the defaults.
#include <gtest/gtest.h>

#include <string>

#include "board/verifier_config.h"
#include "temp_tree.h"

namespace torvik {
namespace {

using testing::TempTree;

// A fixed date handed to each ReadConfig call, so no result here depends on the day the tests run.
const Date kToday{6, 15, 2026};

// Each test gets its own directory and a config_ that starts at the defaults.
class ConfigFile : public ::testing::Test {
 protected:
  // Writes the text over the same torvik.cfg each time and points config_ at it. Nothing else in
  // config_ is reset here, so a test that needs the defaults again must assign a new
  // VerifierConfig before it calls Read.
  ConfigResult Read(const std::string& text) {
    config_.ConfigFileName = PString(tree_.Write("torvik.cfg", text));
    return ReadConfig(config_, kToday);
  }
  TempTree tree_;
  VerifierConfig config_;
};

TEST_F(ConfigFile, DefaultsApplyWhenOnlyTheAreaIsSet) {
  // LOCAL_AREA has no usable default: without this line the read would end in kBadLocalArea.
  ASSERT_EQ(Read("LOCAL_AREA 613\r\n").status, ConfigStatus::kRead);
  // Needed only for the file name at the end, since Read has already replaced the one in config_
  // with a temporary path.
  const VerifierConfig defaults;
  EXPECT_EQ(config_.LOCAL_AREA, "613");
  EXPECT_FALSE(config_.CHECK_DUPES);
  EXPECT_FALSE(config_.ADD_NONCONNECT);
  EXPECT_FALSE(config_.LOG_RESPONSE);
  EXPECT_EQ(config_.PASS_PRIV, 30);
  EXPECT_EQ(config_.PASS_XPFLAG, 0);
  EXPECT_EQ(config_.PASS_XPMINS, 0);
  EXPECT_EQ(config_.PASS_XPDATE, 0u);
  EXPECT_EQ(config_.PASS_XPPRIV, 30);
  EXPECT_EQ(config_.VERIFY_TIME, 60);
  EXPECT_EQ(config_.PW_ATTEMPTS, 3);
  EXPECT_EQ(config_.LD_ATTEMPTS, 1);
  EXPECT_EQ(config_.LOCAL_ATTEMPTS, 3);
  EXPECT_EQ(config_.DIAL_DELAY, 45);
  EXPECT_EQ(config_.DIAL_PREFIX, "ATDT");
  EXPECT_EQ(config_.DIAL_SUFFIX, "|");
  EXPECT_EQ(config_.DIAL_HANGUP, "v`^~+++~ATH0|");
  EXPECT_EQ(config_.DIAL_HANGUP.size(), 13u);
  EXPECT_EQ(config_.MAX_DIR, "\\MAX\\");
  EXPECT_EQ(config_.TRK_DIR, "\\MAX\\TORVIK\\");
  EXPECT_EQ(config_.LOGFILE, "TORVIK.LOG");
  EXPECT_EQ(config_.USERFILE, "USER.BBS");
  EXPECT_EQ(config_.DROPFILE, "LASTUSER.BBS");
  EXPECT_EQ(config_.ALREADY, "ALREADY.SCR");
  EXPECT_EQ(config_.INTRO, "INTRO.SCR");
  EXPECT_EQ(config_.DUPE, "DUPE.SCR");
  EXPECT_EQ(config_.DENY, "DENY.SCR");
  EXPECT_EQ(config_.PASSCODE, "PASSCODE.SCR");
  EXPECT_EQ(config_.READY, "READY.SCR");
  EXPECT_EQ(config_.LOCAL, "LOCAL.SCR");
  EXPECT_EQ(config_.LD, "LD.SCR");
  EXPECT_EQ(config_.PASS, "PASS.SCR");
  EXPECT_EQ(config_.FAIL, "FAIL.SCR");
  EXPECT_EQ(config_.TRANSLATE, "TRNSLATE.CFG");
  EXPECT_EQ(config_.UNWANTED, "UNWANTED.CFG");
  EXPECT_EQ(config_.TOLL, "TOLL.CFG");
  EXPECT_EQ(defaults.ConfigFileName, "TORVIK.CFG");
}

// Keys match in any case and may be indented, and a blank or a tab ends them. A value loses the
// blanks around it but keeps its inner ones and its letter case, so "ATD T   " becomes "ATD T".
TEST_F(ConfigFile, LineRules) {
  ASSERT_EQ(Read("; a comment line\n"
                 "\n"
                 "   \t  \n"
                 "local_area 613 ; our code\n"
                 "DIAL_PREFIX\tATD T   \n"
                 "  Max_Dir   /srv/Max/  \r\n"
                 "dial_suffix ~ATDT|; no semicolon inside\n"
                 "CHECK_DUPES NO\n"
                 "log_response\n"
                 "TRK_DIR first\n"
                 "TRK_DIR \\Max\\Trk\\\n"
                 "INTRO   My Intro.SCR\n")
                .status,
            ConfigStatus::kRead);
  EXPECT_EQ(config_.LOCAL_AREA, "613");
  EXPECT_EQ(config_.DIAL_PREFIX, "ATD T");
  EXPECT_EQ(config_.MAX_DIR, "/srv/Max/");
  // A ";" ends the value even with no blank before it, so no value can contain one.
  EXPECT_EQ(config_.DIAL_SUFFIX, "~ATDT|");
  // The key's presence alone sets a flag; the NO behind it is not looked at.
  EXPECT_TRUE(config_.CHECK_DUPES);  // a flag cannot be switched off
  EXPECT_TRUE(config_.LOG_RESPONSE);
  EXPECT_FALSE(config_.ADD_NONCONNECT);
  EXPECT_EQ(config_.TRK_DIR, "\\Max\\Trk\\");  // last line wins
  EXPECT_EQ(config_.INTRO, "My Intro.SCR");
}

// Too large a number wraps to its field's width instead of being refused or capped: 300 - 256 = 44
// in 8 bits, 70000 - 65536 = 4464 in 16 bits. Digits are read up to the first other character, so
// "90s" is 90, while "-5" and a missing value have no leading digit and give 0, not the default.
TEST_F(ConfigFile, NumbersKeepTheLowBitsOfTheirLeadingDigits) {
  struct NumberCase {
    std::string line;
    // Returns the field widened to 32 bits, so that fields of different widths fit one table. The
    // lambdas capture nothing and therefore convert to this plain function pointer.
    std::uint32_t (*field)(const VerifierConfig&);
    std::uint32_t value;
  };
  // The date in the last row is packed as DOS does it, with years counted from 1980: 16 * 512 + 12
  // * 32 + 31 = 8607, which is 0x219F.
  const NumberCase cases[] = {
      {"PW_ATTEMPTS 300", [](const VerifierConfig& c) -> std::uint32_t { return c.PW_ATTEMPTS; }, 44},
      {"VERIFY_TIME 70000", [](const VerifierConfig& c) -> std::uint32_t { return c.VERIFY_TIME; }, 4464},
      {"VERIFY_TIME 90s", [](const VerifierConfig& c) -> std::uint32_t { return c.VERIFY_TIME; }, 90},
      {"VERIFY_TIME -5", [](const VerifierConfig& c) -> std::uint32_t { return c.VERIFY_TIME; }, 0},
      {"VERIFY_TIME", [](const VerifierConfig& c) -> std::uint32_t { return c.VERIFY_TIME; }, 0},
      {"PASS_PRIV 65536", [](const VerifierConfig& c) -> std::uint32_t { return c.PASS_PRIV; }, 0},
      {"PASS_PRIV 100", [](const VerifierConfig& c) -> std::uint32_t { return c.PASS_PRIV; }, 100},
      {"PASS_XPPRIV 40", [](const VerifierConfig& c) -> std::uint32_t { return c.PASS_XPPRIV; }, 40},
      {"PASS_XPFLAG 257", [](const VerifierConfig& c) -> std::uint32_t { return c.PASS_XPFLAG; }, 1},
      {"PASS_XPMINS 255", [](const VerifierConfig& c) -> std::uint32_t { return c.PASS_XPMINS; }, 255},
      {"LD_ATTEMPTS 2", [](const VerifierConfig& c) -> std::uint32_t { return c.LD_ATTEMPTS; }, 2},
      {"LOCAL_ATTEMPTS 5", [](const VerifierConfig& c) -> std::uint32_t { return c.LOCAL_ATTEMPTS; }, 5},
      {"DIAL_DELAY 30", [](const VerifierConfig& c) -> std::uint32_t { return c.DIAL_DELAY; }, 30},
      {"PASS_XPDATE 12/31/96", [](const VerifierConfig& c) -> std::uint32_t { return c.PASS_XPDATE; }, 0x219F},
  };
  for (const NumberCase& c : cases) {
    // Starts each case from the defaults, so a value set by an earlier case cannot make this one
    // pass.
    config_ = VerifierConfig{};
    ASSERT_EQ(Read(c.line + "\nLOCAL_AREA 613\n").status, ConfigStatus::kRead) << c.line;
    EXPECT_EQ(c.field(config_), c.value) << c.line;
  }
}

// The area must have exactly three characters, so 6135 and 61 fail alike, and a file without the
// key gives the same status. An unknown key stops the read at its line.
TEST_F(ConfigFile, Failures) {
  ConfigResult empty = Read("");
  EXPECT_EQ(empty.status, ConfigStatus::kBadLocalArea);
  EXPECT_EQ(Read("; only comments\n\n   \n").status, ConfigStatus::kBadLocalArea);
  EXPECT_EQ(Read("LOCAL_AREA 6135\n").status, ConfigStatus::kBadLocalArea);
  EXPECT_EQ(Read("LOCAL_AREA 61\n").status, ConfigStatus::kBadLocalArea);
  EXPECT_EQ(Read("LOCAL_AREA a b\n").status, ConfigStatus::kRead);  // any three characters pass

  // Drops the area "a b" that the read before was given.
  config_ = VerifierConfig{};
  ConfigResult token = Read("LOCAL_AREA 613\nPASS_PRIV 50\nfoo 1\nPASS_PRIV 60\n");
  EXPECT_EQ(token.status, ConfigStatus::kInvalidToken);
  // The key is reported in upper case, however the file spells it.
  EXPECT_EQ(token.token, "FOO");
  EXPECT_EQ(config_.PASS_PRIV, 50);  // reading stopped at the bad line
  // The message names the file passed as the second argument, not the temporary path that was
  // read.
  EXPECT_EQ(ConfigErrorMessage(token, "TORVIK.CFG"), "Invalid token in TORVIK.CFG - FOO");
  EXPECT_EQ(ConfigErrorMessage(empty, "TORVIK.CFG"), "Invalid or missing LOCAL_AREA token in TORVIK.CFG.");

  config_.ConfigFileName = PString(tree_.Path("OTHER.CFG"));
  ConfigResult missing = ReadConfig(config_, kToday);
  EXPECT_EQ(missing.status, ConfigStatus::kCannotOpen);
  EXPECT_EQ(ConfigErrorMessage(missing, "OTHER.CFG"), "Unable to open OTHER.CFG");

  // A directory gives the same status as a missing file.
  config_.ConfigFileName = PString(tree_.MakeDirectory("adir"));
  EXPECT_EQ(ReadConfig(config_, kToday).status, ConfigStatus::kCannotOpen);
}

// Saved by an editor that writes a byte-order mark: the first key counts.
// A byte that shows as nothing in a key is shown in the message as \xNN.
TEST_F(ConfigFile, AByteOrderMarkIsSkippedAndAnUnseenByteInAKeyShows) {
  ASSERT_EQ(Read("\xEF\xBB\xBFLOCAL_AREA 416\r\n").status, ConfigStatus::kRead);
  EXPECT_EQ(config_.LOCAL_AREA, "416");
  // C2 A0 is a no-break space in UTF-8. It does not end a key as a blank would, so the whole of
  // PASS, the two bytes and PRIV is looked up as one key and refused.
  const ConfigResult token = Read("LOCAL_AREA 613\r\nPASS\xC2\xA0PRIV 50\r\n");
  ASSERT_EQ(token.status, ConfigStatus::kInvalidToken);
  EXPECT_EQ(ConfigErrorMessage(token, "BOM.CFG"), "Invalid token in BOM.CFG - PASS\\xC2\\xA0PRIV");
  EXPECT_EQ(ConfigErrorMessage(Read("\xEF\xBB\xBF\xEF\xBB\xBFLOCAL_AREA 613\r\n"), "BOM.CFG"),
            "Invalid token in BOM.CFG - \\xEF\\xBB\\xBFLOCAL_AREA");  // only the first mark is skipped
}

TEST_F(ConfigFile, UpperCasedNameFindsTheFileAnyCase) {
  tree_.Write("conf/my.cfg", "LOCAL_AREA 416\n");
  // Upper-cases the whole path, directories included, so where file names are case-sensitive each
  // part of it has to be found regardless of case.
  config_.ConfigFileName = UpperStr(PString(tree_.Path("conf/my.cfg")));
  // The temporary root itself has lower-case letters that upper-casing changed.
  ASSERT_EQ(ReadConfig(config_, kToday).status, ConfigStatus::kRead);
  EXPECT_EQ(config_.LOCAL_AREA, "416");
}

}  // namespace
}  // namespace torvik
