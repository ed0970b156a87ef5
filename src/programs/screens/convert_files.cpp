// convert_files.cpp - the converters' program body: the search, the guards,
// one file's conversion and the messages.
#include "programs/screens/convert_files.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <set>

#include "notation/compile_line.h"
#include "notation/line_reader.h"
#include "notation/source_signs.h"
#include "platform/dos_files.h"
#include "platform/signals.h"
#include "programs/screens/input_file.h"
#include "programs/screens/output_file.h"
#include "support/ascii.h"
#include "support/dos_name.h"
#include "support/printable_name.h"

namespace torvik {
namespace {

constexpr std::string_view kUsage = "Invalid or missing parameters.";
constexpr std::string_view kUnableToOpen = "Unable to open ";
constexpr std::string_view kUnableToRead = "Unable to read ";
constexpr std::string_view kUnableToWrite = "Unable to write ";
constexpr std::string_view kProgressArrow = " ==> ";
constexpr std::string_view kScreenLineEnd = "\r\n";
constexpr char kExtensionDot = '.';

enum class Outcome { kConverted, kInputNotOpened, kOutputNotOpened, kReadFailed, kWriteFailed, kStopped };

// The fix of each sign, named where the warning is given.
constexpr std::string_view kLoneLineFeedsWarning =
    " has lines that end in LF alone: callers see a staircase, and a line stops at 255 characters "
    "(unix2dos mends the file; then run txt2scr again).";
constexpr std::string_view kUtf8Warning =
    " looks like UTF-8, not code page 437: box drawing and accented letters reach callers as junk "
    "(iconv -f UTF-8 -t CP437 mends the file; then run txt2scr again).";
constexpr std::string_view kWarningMark = "Warning: ";

// The input's blocks as the reader takes them, each also read for signs.
BlockSource Watched(BlockSource blocks, SourceSigns& signs) {
  return [blocks = std::move(blocks), &signs](char* into, std::size_t room) {
    const long got = blocks(into, room);
    if (got > 0) signs.Feed(std::string_view(into, static_cast<std::size_t>(got)));
    return got;
  };
}

Outcome ConvertFile(const std::string& inputPath, const std::string& outputPath, const Converter& converter,
                    SourceSigns& signs) {
  InputFile input;
  if (!input.Open(inputPath)) return Outcome::kInputNotOpened;
  OutputFile output;
  if (!output.Create(outputPath)) return Outcome::kOutputNotOpened;

  LineReader reader(converter.warnsOfSources ? Watched(input.Blocks(), signs) : input.Blocks());
  std::string_view line;
  // The unfinished output goes with `output` on every early return.
  while (reader.Next(line)) {
    // Each line is transformed straight into the output block.
    char* converted = output.Reserve(kTransformRoom + kScreenLineEnd.size());
    std::size_t length = converter.transform(line, converted);
    std::memcpy(converted + length, kScreenLineEnd.data(), kScreenLineEnd.size());
    output.Commit(length + kScreenLineEnd.size());
    if (output.Failed()) return Outcome::kWriteFailed;
  }
  // A signal also fails the reader (input_file.h): it is asked for first.
  if (PendingSignal() != 0) return Outcome::kStopped;
  if (reader.Failed()) return Outcome::kReadFailed;
  return output.Finish() ? Outcome::kConverted : Outcome::kWriteFailed;
}

std::string Joined(std::string_view a, std::string_view b, std::string_view c = {}) {
  std::string text(a);
  text.append(b);
  text.append(c);
  return text;
}

// The name part of a name found on disk: up to its first ".", cut to a DOS
// name's eight characters. A found name is never read as a path, whatever it
// holds ("\" and ":" are ordinary bytes of a Linux file name).
std::string_view FoundNamePart(std::string_view found) noexcept {
  return found.substr(0, std::min(found.find(kExtensionDot), kDosNameLimit));
}

}  // namespace

void InstallConversionSignals() {
  InstallSignalFlags();
  // Past a file-size limit (ulimit -f) write() then fails with EFBIG, which
  // is reported like a full disk, instead of the signal ending the program.
  signal(SIGXFSZ, SIG_IGN);
}

int ConvertFiles(const std::vector<std::string>& parameters, const Converter& converter, const MessageSink& say,
                 const MessageSink& warn) {
  if (parameters.size() != 1) {
    say(kUsage);
    return kConversionStopped;
  }
  DosName argument = SplitDosName(PString(parameters.front()));
  PString pattern = argument.name;
  AppendStr(pattern, argument.extension.empty() ? converter.searchExtension : argument.extension);
  std::string_view directory = argument.directory.view();

  // Host paths of the outputs written so far, for the second guard.
  std::set<std::string> written;
  for (const std::string& found : FindFiles(directory, pattern.view())) {
    if (int signal = PendingSignal(); signal != 0) return kStoppedBySignalBase + signal;
    // Names on disk may be longer than a DOS name: they are kept whole for
    // reading, and the output takes the DOS name part, as the argument does.
    std::string outputFileName = Joined(FoundNamePart(found), converter.outputExtension.view());
    std::string inputPath = HostPathInDirectory(directory, found);
    std::string outputPath = HostPathInDirectory(directory, outputFileName);
    std::string shownFound = PrintableName(found);
    std::string shownInput = PrintableName(Joined(directory, found));
    std::string shownOutput = PrintableName(Joined(directory, outputFileName));

    if (SameFile(inputPath, outputPath)) {
      say(Joined(shownFound, " skipped: output would replace its input."));
      continue;
    }
    if (written.count(outputPath) != 0) {
      say(Joined(shownFound, " skipped: ", Joined(shownOutput, " already holds an earlier file's output.")));
      continue;
    }

    say(Joined(shownFound, kProgressArrow, shownOutput));
    SourceSigns signs;
    switch (ConvertFile(inputPath, outputPath, converter, signs)) {
      case Outcome::kConverted:
        written.insert(outputPath);
        if (warn && signs.LoneLineFeeds()) warn(Joined(kWarningMark, shownInput, kLoneLineFeedsWarning));
        if (warn && signs.LooksLikeUtf8()) warn(Joined(kWarningMark, shownInput, kUtf8Warning));
        break;
      case Outcome::kInputNotOpened:
        say(Joined(kUnableToOpen, shownInput));
        return kConversionStopped;
      case Outcome::kOutputNotOpened:
        say(Joined(kUnableToOpen, shownOutput));
        return kConversionStopped;
      case Outcome::kReadFailed:
        say(Joined(kUnableToRead, shownInput));
        return kConversionStopped;
      case Outcome::kWriteFailed:
        say(Joined(kUnableToWrite, shownOutput));
        return kConversionStopped;
      case Outcome::kStopped:
        return kStoppedBySignalBase + PendingSignal();
    }
  }
  return kConvertedAll;
}

namespace {

void WriteLine(std::FILE* stream, std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), stream);
  std::fputc(kLineFeed, stream);
  std::fflush(stream);
}

}  // namespace

void WriteStandardOutputLine(std::string_view line) { WriteLine(stdout, line); }

void WriteStandardErrorLine(std::string_view line) { WriteLine(stderr, line); }

}  // namespace torvik
