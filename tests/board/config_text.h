// config_text.h - the TORVIK.CFG text of a temporary board tree: the local
// area code and the three directories in the tree, then the lines a test adds.
#pragma once

#include <string>

#include "temp_tree.h"

namespace torvik::testing {

// The configuration of a board tree: the LOCAL_AREA line, the three
// directories, then the extra lines.
inline std::string BoardConfig(const TempTree& tree, const std::string& extra,
                               const std::string& area = "LOCAL_AREA 613\r\n") {
  return area + "MAX_DIR " + tree.Path("max/") + "\r\n" + "TRK_DIR " + tree.Path("max/torvik/") + "\r\n" + "LOGFILE " +
         tree.Path("torvik.log") + "\r\n" + extra;
}

}  // namespace torvik::testing
