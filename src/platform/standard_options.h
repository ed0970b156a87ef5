// standard_options.h - what every program of the release answers to --help
// and --version, and how our own programs report a usage error.
//
// Each answers only when the option is the whole and only argument, so no
// command line that the board or a script already gives means anything new:
// `torvik -P1 --help` is still the verifier's "Invalid parameter - --help".
// --help writes the program's usage and the page to read to standard output,
// --version "NAME (TORVIK) VERSION"; both then end the program with 0.
//
// A usage error (trkcheck, trkuser, modemsim: the programs whose command line
// is ours) is "NAME: what is wrong" and the usage on standard error, exit 2,
// apart from the 1 of a file or a line that fails. The verifier and the
// screen tools keep the messages and exit codes that boards and sysops know.
#pragma once

#include <optional>
#include <string_view>

namespace torvik {

inline constexpr int kUsageErrorExit = 2;

struct ProgramText {
  std::string_view name;   // as typed to run it, and its manual page's name
  std::string_view usage;  // lines that each end in "\n"
};

// The release these programs belong to, from packaging/changelog ("1.0~beta").
std::string_view ReleaseVersion() noexcept;

// When the arguments are exactly "--help" or exactly "--version": the answer
// written to standard output and the exit code 0; otherwise nothing.
std::optional<int> AnswerHelpOrVersion(int argc, const char* const* argv, const ProgramText& program);

// "NAME: problem" and the usage on standard error; returns kUsageErrorExit.
int ReportUsageError(const ProgramText& program, std::string_view problem);

}  // namespace torvik
