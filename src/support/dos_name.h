// dos_name.h - a DOS file name taken apart into directory, name and extension.
//
// The directory is everything up to and including the last "\" or ":" (on this
// host "/" separates directories too); the name runs from there to the first
// "." after it, or to the end; the extension is the rest, from that dot on, the
// dot included ("DEMO." keeps "." as its extension). Each part is held in the
// DOS short-name form, cut to its limit and keeping its first characters: the
// directory to 67, the name to 8, the extension to 4 with the dot. So a dot in
// a directory ("C:\MY.DIR\INTRO") never counts as an extension. Pure: no I/O.
#pragma once

#include <cstddef>

#include "support/pstring.h"

namespace torvik {

inline constexpr std::size_t kDosDirectoryLimit = 67;
inline constexpr std::size_t kDosNameLimit = 8;
inline constexpr std::size_t kDosExtensionLimit = 4;  // the dot and three characters

struct DosName {
  PString directory;  // "" or ending in "\", "/" or ":"
  PString name;
  PString extension;  // "" or starting with "."
};

DosName SplitDosName(const PString& fileName) noexcept;

// directory + name + extension, or + defaultExtension when the extension is
// empty (joined with AppendStr, so cut at 255).
PString JoinDosName(const DosName& parts, const PString& defaultExtension) noexcept;

}  // namespace torvik
