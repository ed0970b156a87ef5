// txt2scr.cpp - txt2scr: compiles .TXT sources in the tilde notation
// into .SCR screen files.
#include <string>
#include <vector>

#include "notation/compile_line.h"
#include "programs/screens/convert_files.h"

int main(int argc, char** argv) {
  const torvik::Converter compiler{".TXT", ".SCR", &torvik::CompileLineInto};
  torvik::InstallConversionSignals();
  std::vector<std::string> parameters(argv + 1, argv + argc);
  return torvik::ConvertFiles(parameters, compiler, &torvik::WriteStandardOutputLine);
}
