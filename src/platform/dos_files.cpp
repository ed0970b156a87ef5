// dos_files.cpp - DOS names resolved on a POSIX file system, and the
// directory search with DOS wildcards.
#include "platform/dos_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstddef>
#include <memory>

namespace torvik {
namespace {

constexpr char kDosSeparator = '\\';
constexpr char kHostSeparator = '/';
constexpr char kDriveMark = ':';
constexpr char kExtensionDot = '.';
constexpr char kAnyRun = '*';
constexpr char kAnyOne = '?';
constexpr char kHiddenMark = '.';  // a leading dot hides a name on POSIX systems

struct DirCloser {
  void operator()(DIR* dir) const noexcept { closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

bool IsSeparator(char c) noexcept { return c == kDosSeparator || c == kHostSeparator; }

bool IsAsciiLetter(char c) noexcept { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// DOS folds the letters of names to upper case; only the ASCII letters, as the
// board's own string routines do.
char FoldCase(char c) noexcept { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool SameIgnoringCase(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  }
  return true;
}

bool Exists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

std::string DirectoryToOpen(const std::string& prefix) { return prefix.empty() ? std::string(".") : prefix; }

// A name that ends in dots is, for DOS, the name without them: "DEMO." is
// the file DEMO, which has no extension.
std::string_view WithoutTrailingDots(std::string_view component) noexcept {
  std::size_t end = component.find_last_not_of(kExtensionDot);
  if (end == std::string_view::npos) return component;  // "." and "..", kept as they are
  return component.substr(0, end + 1);
}

// The entry of `directory` spelled like `component` but for case (or, failing
// that, but for trailing dots), the first in byte order when there are
// several, so that a run is repeatable; "" if none.
std::string FindIgnoringCase(const std::string& directory, std::string_view component) {
  DirHandle dir(opendir(DirectoryToOpen(directory).c_str()));
  if (!dir) return {};
  std::string_view undotted = WithoutTrailingDots(component);
  std::string best;
  std::string bestUndotted;
  while (dirent* entry = readdir(dir.get())) {
    std::string_view name(entry->d_name);
    if (SameIgnoringCase(name, component)) {
      if (best.empty() || name < best) best = std::string(name);
    } else if (undotted.size() != component.size() && SameIgnoringCase(name, undotted)) {
      if (bestUndotted.empty() || name < bestUndotted) bestUndotted = std::string(name);
    }
  }
  return best.empty() ? bestUndotted : best;
}

// `path` with one more component: as spelled when it exists, else the entry
// that matches it but for case or trailing dots. `resolving` goes false at the
// first component that matches nothing, and from then on each keeps its spelling.
std::string WithComponent(const std::string& path, std::string_view component, bool& resolving) {
  std::string prefix = path;
  if (!prefix.empty() && prefix.back() != kHostSeparator) prefix += kHostSeparator;
  std::string spelled(component);
  if (resolving && spelled != "." && spelled != ".." && !Exists(prefix + spelled)) {
    std::string onDisk = FindIgnoringCase(prefix, component);
    if (onDisk.empty()) {
      resolving = false;
    } else {
      spelled = onDisk;
    }
  }
  return prefix + spelled;
}

// One part of a name (the name or the extension) against one part of a
// pattern. DOS's search reads a "*" as "the rest of this part is anything":
// what follows it in the pattern is ignored, so "A*B" matches A, AB and ABC.
bool MatchPart(std::string_view pattern, std::string_view text) noexcept {
  std::size_t t = 0;
  for (char want : pattern) {
    if (want == kAnyRun) return true;
    if (t == text.size()) {
      // Past the end a DOS name is blanks, which only "?" matches.
      if (want != kAnyOne) return false;
      continue;
    }
    if (want != kAnyOne && FoldCase(want) != FoldCase(text[t])) return false;
    ++t;
  }
  return t == text.size();
}

struct NameAndExtension {
  std::string_view name;
  std::string_view extension;  // without its dot
};

NameAndExtension SplitAtFirstDot(std::string_view text) noexcept {
  std::size_t dot = text.find(kExtensionDot);
  if (dot == std::string_view::npos) return {text, {}};
  return {text.substr(0, dot), text.substr(dot + 1)};
}

}  // namespace

bool MatchesDosPattern(std::string_view pattern, std::string_view fileName) noexcept {
  NameAndExtension want = SplitAtFirstDot(pattern);
  NameAndExtension have = SplitAtFirstDot(fileName);
  return MatchPart(want.name, have.name) && MatchPart(want.extension, have.extension);
}

std::string HostPath(std::string_view dosName) {
  std::string path;
  std::size_t at = 0;
  bool fromRoot = false;
  if (dosName.size() >= 2 && IsAsciiLetter(dosName[0]) && dosName[1] == kDriveMark) {
    fromRoot = true;
    at = 2;
  }
  if (at < dosName.size() && IsSeparator(dosName[at])) fromRoot = true;
  if (fromRoot) path.push_back(kHostSeparator);

  // Once a component is missing, nothing below it can exist: the rest keeps its spelling.
  bool resolving = true;
  while (at < dosName.size()) {
    while (at < dosName.size() && IsSeparator(dosName[at])) ++at;
    std::size_t end = at;
    while (end < dosName.size() && !IsSeparator(dosName[end])) ++end;
    if (end == at) break;
    std::string_view component = dosName.substr(at, end - at);
    at = end;
    path = WithComponent(path, component, resolving);
  }
  if (!dosName.empty() && IsSeparator(dosName.back()) && !path.empty() && path.back() != kHostSeparator) {
    path += kHostSeparator;
  }
  return path;
}

std::string HostPathInDirectory(std::string_view dosDirectory, std::string_view name) {
  bool resolving = true;
  return WithComponent(HostPath(dosDirectory), name, resolving);
}

std::vector<std::string> FindFiles(std::string_view dosDirectory, std::string_view pattern) {
  std::string directory = DirectoryToOpen(HostPath(dosDirectory));
  std::vector<std::string> found;
  DirHandle dir(opendir(directory.c_str()));
  if (!dir) return found;
  int dirFd = dirfd(dir.get());
  while (dirent* entry = readdir(dir.get())) {
    std::string_view name(entry->d_name);
    if (name.empty() || name.front() == kHiddenMark) continue;
    if (!MatchesDosPattern(pattern, name)) continue;
    struct stat info;
    // stat, not lstat: a link to an ordinary file is found like the file.
    if (fstatat(dirFd, entry->d_name, &info, 0) != 0 || !S_ISREG(info.st_mode)) continue;
    found.emplace_back(name);
  }
  std::sort(found.begin(), found.end());
  return found;
}

bool SameFile(const std::string& hostPathA, const std::string& hostPathB) {
  if (hostPathA == hostPathB) return true;
  struct stat infoA;
  struct stat infoB;
  if (stat(hostPathA.c_str(), &infoA) != 0 || stat(hostPathB.c_str(), &infoB) != 0) return false;
  return infoA.st_dev == infoB.st_dev && infoA.st_ino == infoB.st_ino;
}

}  // namespace torvik
