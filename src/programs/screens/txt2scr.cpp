// txt2scr.cpp - txt2scr: compiles .TXT sources in the tilde notation
// into .SCR screen files.
#include <optional>
#include <string>
#include <vector>

#include "notation/compile_line.h"
#include "platform/standard_options.h"
#include "programs/screens/convert_files.h"

namespace {

// The reverse of scr2txt with the same flow through ConvertFiles: the extensions change places and
// CompileLineInto handles the lines.
constexpr torvik::ProgramText kProgram{"txt2scr",
                                       "usage: txt2scr NAME\n"
                                       "  compiles the notation source NAME (.TXT when it has no extension), or every\n"
                                       "  source a DOS pattern such as '*' names, into a .SCR screen file beside it\n"};

}  // namespace

int main(int argc, char** argv) {
  // An answered request ends the program here, before signals are installed or a file is
  // converted.
  if (const std::optional<int> answered = torvik::AnswerHelpOrVersion(argc, argv, kProgram)) return *answered;
  const torvik::Converter compiler{".TXT", ".SCR", &torvik::CompileLineInto, true};
  torvik::InstallConversionSignals();
  std::vector<std::string> parameters(argv + 1, argv + argc);
  // Unlike scr2txt, this passes a second writer, for standard error, beside the one for standard
  // output.
  return torvik::ConvertFiles(parameters, compiler, &torvik::WriteStandardOutputLine, &torvik::WriteStandardErrorLine);
}
