// scr2txt.cpp - scr2txt: lists .SCR screen files back into .TXT sources
// in the tilde notation.
#include <optional>
#include <string>
#include <vector>

#include "notation/list_line.h"
#include "platform/standard_options.h"
#include "programs/screens/convert_files.h"

namespace {

// Help and version requests are answered first; otherwise the arguments, a .SCR to .TXT converter
// and a standard output writer go to ConvertFiles, whose result becomes the exit code.
constexpr torvik::ProgramText kProgram{"scr2txt",
                                       "usage: scr2txt NAME\n"
                                       "  lists the screen file NAME (.SCR when it has no extension), or every screen\n"
                                       "  a DOS pattern such as '*' names, into a .TXT notation source beside it\n"};

}  // namespace

int main(int argc, char** argv) {
  if (const std::optional<int> answered = torvik::AnswerHelpOrVersion(argc, argv, kProgram)) return *answered;
  const torvik::Converter lister{".SCR", ".TXT", &torvik::ListLineInto};
  torvik::InstallConversionSignals();
  // Starts past argv[0], the program's name: "scr2txt A B" gives {"A", "B"}, and a call without
  // arguments an empty vector.
  std::vector<std::string> parameters(argv + 1, argv + argc);
  return torvik::ConvertFiles(parameters, lister, &torvik::WriteStandardOutputLine);
}
