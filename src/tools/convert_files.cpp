// convert_files.cpp - the converters' program body: the search, the guards,
// one file's conversion and the messages.
#include "tools/convert_files.h"

#include <cstdio>
#include <cstring>
#include <set>

#include "platform/dos_files.h"
#include "support/dos_name.h"
#include "tools/compile_line.h"
#include "tools/input_file.h"
#include "tools/line_reader.h"
#include "tools/output_file.h"
#include "tools/printable_name.h"

namespace torvik {
namespace {

// Converts the files that match one name pattern, line by line, each into an output in the same
// directory. ConvertFiles picks the names and applies two guards, then ConvertFile pulls lines
// from a LineReader and lets the converter's transform build each one inside the OutputFile's
// block. The Outcome that comes back is turned into a message. A guarded file is skipped and the
// run goes on, while a failed one ends the run and leaves the earlier outputs in place.
constexpr std::string_view kUsage = "Invalid or missing parameters.";
constexpr std::string_view kUnableToOpen = "Unable to open ";
constexpr std::string_view kUnableToRead = "Unable to read ";
constexpr std::string_view kUnableToWrite = "Unable to write ";
constexpr std::string_view kProgressArrow = " ==> ";
constexpr std::string_view kScreenLineEnd = "\r\n";

enum class Outcome { kConverted, kInputNotOpened, kOutputNotOpened, kReadFailed, kWriteFailed };

// The input is opened first, so a missing input is reported before Create() can empty an existing
// output.
Outcome ConvertFile(const std::string& inputName, const std::string& outputName, const Converter& converter) {
  InputFile input;
  if (!input.Open(HostPath(inputName))) return Outcome::kInputNotOpened;
  OutputFile output;
  if (!output.Create(HostPath(outputName))) return Outcome::kOutputNotOpened;

  LineReader reader(input.Blocks());
  std::string_view line;
  while (reader.Next(line)) {
    // Each line is transformed straight into the output block.
    char* converted = output.Reserve(kTransformRoom + kScreenLineEnd.size());
    // The transform returns the length it used, and the line end goes right behind that, over
    // whatever the transform may have written past its count.
    std::size_t length = converter.transform(line, converted);
    std::memcpy(converted + length, kScreenLineEnd.data(), kScreenLineEnd.size());
    output.Commit(length + kScreenLineEnd.size());
  }
  // Next() returns false both at the end of the text and on a read error, so only Failed() tells a
  // short input from a complete one.
  if (reader.Failed()) return Outcome::kReadFailed;  // the unfinished output is removed on the way out
  // Write errors are held back until Finish(), which makes this the one place where they show.
  return output.Finish() ? Outcome::kConverted : Outcome::kWriteFailed;
}

std::string Joined(std::string_view a, std::string_view b, std::string_view c = {}) {
  std::string text(a);
  text.append(b);
  text.append(c);
  return text;
}

}  // namespace

int ConvertFiles(const std::vector<std::string>& parameters, const Converter& converter,
                 const MessageSink& say) {
  if (parameters.size() != 1) {
    say(kUsage);
    return kConversionStopped;
  }
  DosName argument = SplitDosName(PString(parameters.front()));
  PString pattern = argument.name;
  // An extension in the argument wins over the converter's own search extension.
  AppendStr(pattern, argument.extension.empty() ? converter.searchExtension : argument.extension);

  // Host paths of the outputs written so far, for the second guard.
  std::set<std::string> written;
  for (const std::string& found : FindFiles(argument.directory.view(), pattern.view())) {
    // Names on disk may be longer than a DOS name: they are kept whole for
    // reading, and the output takes the DOS name part, as the argument does.
    std::string inputName = Joined(argument.directory.view(), found);
    // Two found names that differ only beyond their DOS name part get the same output name here,
    // which is why the second guard exists.
    std::string outputName =
        Joined(argument.directory.view(), SplitDosName(PString(found)).name.view(), converter.outputExtension.view());
    std::string shownFound = PrintableName(found);
    std::string shownOutput = PrintableName(outputName);

    // This must come before ConvertFile: creating the output truncates it, so an input under the
    // same name would be emptied before its first line was read.
    if (SameFile(inputName, outputName)) {
      say(Joined(shownFound, " skipped: output would replace its input."));
      continue;
    }
    std::string outputPath = HostPath(outputName);
    // Without this a later file would replace the output made earlier in the same run.
    if (written.count(outputPath) != 0) {
      say(Joined(shownFound, " skipped: ", Joined(shownOutput, " already holds an earlier file's output.")));
      continue;
    }

    say(Joined(shownFound, kProgressArrow, shownOutput));
    switch (ConvertFile(inputName, outputName, converter)) {
      case Outcome::kConverted:
        written.insert(outputPath);
        break;
      case Outcome::kInputNotOpened:
        say(Joined(kUnableToOpen, PrintableName(inputName)));
        return kConversionStopped;
      case Outcome::kOutputNotOpened:
        say(Joined(kUnableToOpen, shownOutput));
        return kConversionStopped;
      case Outcome::kReadFailed:
        say(Joined(kUnableToRead, PrintableName(inputName)));
        return kConversionStopped;
      case Outcome::kWriteFailed:
        say(Joined(kUnableToWrite, shownOutput));
        return kConversionStopped;
    }
  }
  return kConvertedAll;
}

// Writes by length, since a string_view need not end in a zero byte, and flushes so that each
// message shows at once.
void WriteStandardOutputLine(std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fwrite(kScreenLineEnd.data(), 1, kScreenLineEnd.size(), stdout);
  std::fflush(stdout);
}

}  // namespace torvik
