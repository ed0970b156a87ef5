// node_names.cpp - extension and node-digit completion of file names.
#include "board/node_names.h"

#include <string_view>

namespace torvik {

namespace {
constexpr char kDot = '.';
constexpr unsigned kNodeDigits = 2;
constexpr std::string_view kSeparators = "\\/:";  // DOS and POSIX directories, drive letters
constexpr std::string_view kDropFileExtension = ".BBS";
constexpr std::string_view kLogExtension = ".LOG";

// 0-based index where the last component begins.
std::size_t ComponentStart(const PString& name) {
  std::string_view::size_type last = name.view().find_last_of(kSeparators);
  return last == std::string_view::npos ? 0 : last + 1;
}

// 0-based index of the component's first dot, or npos.
std::size_t FirstDotInComponent(const PString& name) { return name.view().find(kDot, ComponentStart(name)); }
}  // namespace

void AddDefaultExtension(PString& name, const PString& extension) noexcept {
  if (FirstDotInComponent(name) == std::string_view::npos) AppendStr(name, extension);
}

void AddNodeDigits(PString& name, std::uint8_t node) noexcept {
  if (node == 0) return;
  std::size_t dot = FirstDotInComponent(name);
  if (dot == std::string_view::npos) return;  // a name without extension has no place for them
  PString digits = HexStr(node, kNodeDigits);
  std::size_t start = ComponentStart(name);
  if (dot - start >= kNodeDigits) {
    OverwriteAt(name, digits, static_cast<unsigned>(dot - kNodeDigits + 1));
    return;
  }
  PString completed(name.view().substr(0, dot));
  completed.append(digits.view());
  completed.append(name.view().substr(dot));
  name = completed;
}

void CompleteNodeNames(PString& dropFile, PString& logFile, std::uint8_t node) noexcept {
  AddDefaultExtension(dropFile, PString(kDropFileExtension));
  AddDefaultExtension(logFile, PString(kLogExtension));
  AddNodeDigits(dropFile, node);
  AddNodeDigits(logFile, node);
}

}  // namespace torvik
