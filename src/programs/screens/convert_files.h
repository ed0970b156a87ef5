// convert_files.h - the program body that txt2scr and scr2txt share.
//
// ConvertFiles takes the command line's parameters: exactly one, a DOS file
// name or wildcard pattern. Without an extension the converter's search
// extension is added. Every ordinary file that matches, in name order, is
// converted line by line with the converter's transform into a file of the
// same name with the output extension, in the directory of the argument, after
// a progress line "FOUND ==> DIR\NAME.EXT". A found name is used as it stands,
// never read again as a DOS path. The run stops at the first file that cannot
// be opened, read or written.
//
// An output replaces the file of its name only once it is whole: a failed
// conversion, or one that a signal stops, leaves the file from before as it
// was and nothing of its own.
//
// Two guards keep a run from destroying what it reads: a file whose output
// name leads to the file itself (an argument such as "*.*") is not converted,
// and neither is a file whose output would replace the output of an earlier
// file of the same run (two long names cut to the same eight characters).
// Each such file is named in one line and the run goes on.
//
// A converter that reads notation sources (txt2scr) warns, after a file is
// converted and through a sink of its own (standard error), of a source whose
// lines end in LF alone and of one that looks like UTF-8 (source_signs.h),
// each warning naming the tool that mends the file. The screen is made as
// the rules make it all the same.
//
// Messages go out through a sink that writes one line (the sink adds the line
// end); the result is the program's exit code: 0, 1, or 128 + the signal's
// number after SIGINT, SIGTERM or SIGHUP.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "support/pstring.h"

namespace torvik {

inline constexpr int kConvertedAll = 0;
inline constexpr int kConversionStopped = 1;
inline constexpr int kStoppedBySignalBase = 128;  // the shell's convention for a signalled end

struct Converter {
  PString searchExtension;  // added to an argument without one
  PString outputExtension;  // of every output file
  // The line transform, into kTransformRoom bytes; returns the result's length.
  std::size_t (*transform)(std::string_view line, char* out) noexcept;
  bool warnsOfSources = false;  // its inputs are notation sources, written by hand
};

using MessageSink = std::function<void(std::string_view line)>;

// For the program's start: SIGINT, SIGTERM and SIGHUP end a run at the next
// line, leaving the output being made as it was before the run, and a
// file-size limit fails a write instead of ending the program.
void InstallConversionSignals();

int ConvertFiles(const std::vector<std::string>& parameters, const Converter& converter, const MessageSink& say,
                 const MessageSink& warn = {});

// Writes one message and the LF that ends a line of text on Linux to standard
// output, at once (the screen files' own lines keep their CR LF).
void WriteStandardOutputLine(std::string_view line);
// The same to standard error.
void WriteStandardErrorLine(std::string_view line);

}  // namespace torvik
