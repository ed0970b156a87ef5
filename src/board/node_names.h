// node_names.h - completing the drop-file and log names: a default extension
// when the name has none, and the node's two hexadecimal digits before the
// extension (node 1: LASTUSER.BBS -> LASTUS01.BBS, TORVIK.LOG -> TORV01.LOG).
//
// Only the last component of the name is looked at, so a dot or a node digit
// never lands in a directory part ("\LOGS.OLD\TORVIK.LOG" keeps its
// directory). The digits are written over the two characters before the
// component's first "."; when that "." stands first or second in the
// component, there are not two characters to cover, and the digits go in
// just before it instead (A.LOG -> A01.LOG, .LOG -> 01.LOG). A name never
// grows past 255 characters.
#pragma once

#include <cstdint>

#include "support/pstring.h"

namespace torvik {

// Appends extension (".BBS", ".LOG") when the name's last component has no ".".
void AddDefaultExtension(PString& name, const PString& extension) noexcept;
// Puts the node digits in; node 0 leaves the name as it is.
void AddNodeDigits(PString& name, std::uint8_t node) noexcept;

// The drop-file and log names as a run uses them: each with its default
// extension (.BBS, .LOG), then the node's digits.
void CompleteNodeNames(PString& dropFile, PString& logFile, std::uint8_t node) noexcept;

}  // namespace torvik
