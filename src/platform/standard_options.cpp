// standard_options.cpp - the answers to --help and --version, and usage errors.
#include "platform/standard_options.h"

#include <cstdio>
#include <string>

#ifndef TORVIK_VERSION
#error "TORVIK_VERSION comes from the build (the newest entry of packaging/changelog)"
#endif

namespace torvik {
namespace {

constexpr std::string_view kHelpOption = "--help";
constexpr std::string_view kVersionOption = "--version";
constexpr std::string_view kReleaseName = "TORVIK";

// Writes by length, since a string_view need not end in a NUL.
void Write(std::FILE* stream, std::string_view text) { std::fwrite(text.data(), 1, text.size(), stream); }

}  // namespace

std::string_view ReleaseVersion() noexcept { return TORVIK_VERSION; }

std::optional<int> AnswerHelpOrVersion(int argc, const char* const* argv, const ProgramText& program) {
  // argv[0] is the program itself, so 2 means one argument. Testing this first also keeps argv[1]
  // from being read when there is none.
  if (argc != 2) return std::nullopt;
  const std::string_view option = argv[1];
  std::string answer;
  if (option == kHelpOption) {
    answer.append(program.usage);
    // The usage ends in a newline of its own, so this starts a fresh line.
    answer.append("See ").append(program.name).append("(1).\n");
  } else if (option == kVersionOption) {
    answer.append(program.name).append(" (").append(kReleaseName).append(") ").append(ReleaseVersion()).append("\n");
  } else {
    return std::nullopt;
  }
  Write(stdout, answer);
  std::fflush(stdout);
  // The optional holds a 0 here, so a caller must test whether there is a value, not whether the
  // value is nonzero.
  return 0;
}

int ReportUsageError(const ProgramText& program, std::string_view problem) {
  std::string text(program.name);
  text.append(": ").append(problem).append("\n").append(program.usage);
  Write(stderr, text);
  std::fflush(stderr);
  return kUsageErrorExit;
}

}  // namespace torvik
