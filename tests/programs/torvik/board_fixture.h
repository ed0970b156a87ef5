// board_fixture.h - a temporary board tree and the fakes a Verification runs
// on in-process: the 80x25 screen model, a manual clock moved by the waiter,
// and a scripted FOSSIL driver installed for the test's lifetime.
#pragma once

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "board/config_text.h"
#include "board/record_bytes.h"
#include "board/temp_tree.h"
#include "door/door_services.h"
#include "fakes/scripted_driver.h"
#include "fakes/tick_waiter.h"
#include "platform/clock.h"
#include "platform/console/screen_model.h"
#include "platform/serial/fossil.h"
#include "programs/torvik/verification.h"

namespace torvik::testing {

// "+ DD NNN HH:MM:SS TRK  " as a regular expression.
inline const std::string kLogStamp =
    R"(\+ [0-3][0-9] (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [0-2][0-9]:[0-5][0-9]:[0-5][0-9] TRK  )";

class BoardFixture : public ::testing::Test {
 protected:
  BoardFixture() {
    tree.MakeDirectory("max/torvik");
    WriteConfig("");
    WriteDropFile(Caller{});
  }

  // LOCAL_AREA and the three directories, then the extra lines.
  void WriteConfig(const std::string& extra) { tree.Write("torvik.cfg", BoardConfig(tree, extra)); }
  void WriteDropFile(const Caller& caller, const std::string& name = "lastuser.bbs") {
    dropRecord = CallerRecord(caller);
    tree.Write("max/" + name, RecordText(dropRecord));
  }
  std::string ConfigSwitch() const { return "-C" + tree.Path("torvik.cfg"); }
  std::vector<std::string> Args(std::vector<std::string> extra) const {
    extra.insert(extra.begin(), ConfigSwitch());
    return extra;
  }

  // Rows 1 to 25, each cut of its trailing blanks, joined by LF.
  std::string Screen() const {
    std::string text;
    for (int row = 1; row <= kScreenRows; ++row) {
      std::string line = screen.RowText(row);
      line.erase(line.find_last_not_of(' ') + 1);
      text += line + "\n";
    }
    return text;
  }
  std::string LogText() const { return tree.Read("torvik.log"); }
  // The log's lines between Open and Close, without their stamps, one a line.
  std::string LogEvents() const {
    std::string events;
    const std::regex stamp(kLogStamp);
    const std::string text = LogText();
    for (std::size_t at = 0; at < text.size();) {
      std::size_t end = text.find("\r\n", at);
      if (end == std::string::npos) end = text.size();
      std::string line = std::regex_replace(text.substr(at, end - at), stamp, "");
      at = end + 2;
      if (line.rfind("Open ", 0) == 0 || line.rfind("Close ", 0) == 0 || line.empty()) continue;
      events += line + "\n";
    }
    return events;
  }

  TempTree tree;
  ManualClock clock{1000};
  TickWaiter waiter{clock};
  ScreenModel screen;
  DoorServices services{screen, clock, waiter};
  ScriptedDriver driver{clock};
  ScopedFossilDriver installed{&driver};
  UserRecord dropRecord;
};

}  // namespace torvik::testing
