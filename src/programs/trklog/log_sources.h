// log_sources.h - which logs to read: those that TORVIK.CFG's LOGFILE names
// for every node, or the files the command line gives.
//
// LOGFILE is completed as the door completes it (board/node_names.h): the
// name alone for a run without a node number, the node's two hexadecimal
// digits in it for nodes 1 to 255 (TORV01.LOG ... TORVFF.LOG). Every one of
// those names that is there is read, and no other file: a name is looked up
// as the door looks it up, relative names from the current directory.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "board/verifier_config.h"

namespace torvik {

struct LogSource {
  std::string shownName;  // as the configuration or the command line names it
  std::string hostPath;
  std::uint8_t node = 0;  // 0: none, or a file of the command line
};

// The logs of the configuration's LOGFILE that exist, node 0 first; only
// node `onlyNode` when one is given.
std::vector<LogSource> ConfiguredLogs(const VerifierConfig& config, std::optional<std::uint8_t> onlyNode);

}  // namespace torvik
