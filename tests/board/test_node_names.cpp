// Default extensions and node digits in the drop-file and log names.
#include <gtest/gtest.h>

#include <string>

#include "board/node_names.h"

namespace torvik {
namespace {

struct NameCase {
  std::string name;
  std::string extension;
  int node;
  std::string completed;
};

TEST(NodeNames, CompletesNamesAsInit) {
  const NameCase cases[] = {
      {"LASTUSER.BBS", ".BBS", 1, "LASTUS01.BBS"},
      {"TORVIK.LOG", ".LOG", 1, "TORV01.LOG"},
      {"LASTUSER.BBS", ".BBS", 10, "LASTUS0A.BBS"},
      {"TORVIK.LOG", ".LOG", 255, "TORVFF.LOG"},
      {"TORVIK.LOG", ".LOG", 0, "TORVIK.LOG"},
      {"LASTUSER", ".BBS", 0, "LASTUSER.BBS"},
      {"LASTUSER", ".BBS", 2, "LASTUS02.BBS"},
      {"TRKLOG", ".LOG", 0, "TRKLOG.LOG"},
      {"ACTIVITY", ".LOG", 3, "ACTIVI03.LOG"},
      {"AB.LOG", ".LOG", 1, "01.LOG"},                              // the dot third: two characters covered
      {"A.LOG", ".LOG", 1, "A01.LOG"},                              // the dot second: digits go in before it
      {".LOG", ".LOG", 1, "01.LOG"},                                // the dot first
      {"A.B.C", ".LOG", 1, "A01.B.C"},                              // the first dot counts
      {"\\LOGS.OLD\\TORVIK", ".LOG", 1, "\\LOGS.OLD\\TORV01.LOG"},  // never in a directory
      {"/var/log.d/trk", ".LOG", 1, "/var/log.d/t01.LOG"},
      {"C:X", ".LOG", 1, "C:X01.LOG"},
  };
  for (const NameCase& c : cases) {
    PString name(c.name);
    AddDefaultExtension(name, PString(c.extension));
    AddNodeDigits(name, static_cast<std::uint8_t>(c.node));
    EXPECT_EQ(name.str(), c.completed) << c.name << " node " << c.node;
  }
}

TEST(NodeNames, LongNameStaysWithin255) {
  PString name(std::string(253, 'X') + ".L");
  AddNodeDigits(name, 1);
  EXPECT_EQ(name.str(), std::string(251, 'X') + "01.L");

  PString full(std::string(254, 'X'));
  AddDefaultExtension(full, ".BBS");
  EXPECT_EQ(full.size(), 255u);  // cut, as every string is
  AddNodeDigits(full, 1);
  EXPECT_EQ(full.size(), 255u);
}

}  // namespace
}  // namespace torvik
