// config_check.h - a board's set-up checked before it goes live: what torvik
// would read and open for a call, with the switches the board gives it.
//
// Everything is read with the verifier's own code: its command line, its
// configuration reader and messages, the node's file names, the drop file,
// the user file, the lists and the text-line rules. Every file is opened
// through the regular-file layer, so a FIFO or a device under a configured
// name is reported, never waited on.
//
// Nothing is changed: no file is created, written, appended to or cut. A file
// that the verifier appends to (the log, the unwanted list) is opened for
// appending without being created and closed unwritten; where it is missing,
// its directory is asked whether it may be created. A line, when a port is
// given, is opened through the installed FOSSIL driver, asked its status and
// closed, which puts its settings back.
//
// The checks run in the order a call meets them: switches, configuration,
// names, drop file and user file, screens, lists, log, call-back budget,
// line.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "board/command_line.h"
#include "board/verifier_config.h"
#include "programs/trkcheck/checklist.h"
#include "support/dates.h"

namespace torvik {

struct CheckSetup {
  std::vector<std::string> arguments;  // the switches, as a board passes them to torvik
  Date today;                          // fills what a PASS_XPDATE text leaves out
  // The driver's setting of a line (the value of TORVIK_COM1), nullptr when unset.
  std::function<const char*(const std::string& variable)> lineSetting;
};

// Runs every check; the list is Ready() when a run has what it needs.
Checklist CheckBoard(const CheckSetup& setup);

// The steps, each adding its findings; switches as given, before settling.
// The configuration as the verifier reads it (unknown keys passed over, so
// every line is seen), or nothing when the file cannot be read at all.
std::optional<VerifierConfig> CheckConfiguration(const CheckSetup& setup, const CommandLine& switches, Checklist& list);
// Takes the configuration with its node names completed.
void CheckFiles(const VerifierConfig& config, Checklist& list);
// The daily call-back budget's files, as a run on `today` would find them.
void CheckBudget(const VerifierConfig& config, const Date& today, Checklist& list);
void CheckLine(const CheckSetup& setup, const CommandLine& switches, Checklist& list);

}  // namespace torvik
