// scr2txt.cpp - scr2txt: lists .SCR screen files back into .TXT sources
// in the tilde notation.
#include <string>
#include <vector>

#include "notation/list_line.h"
#include "programs/screens/convert_files.h"

int main(int argc, char** argv) {
  const torvik::Converter lister{".SCR", ".TXT", &torvik::ListLineInto};
  torvik::InstallConversionSignals();
  std::vector<std::string> parameters(argv + 1, argv + argc);
  return torvik::ConvertFiles(parameters, lister, &torvik::WriteStandardOutputLine);
}
