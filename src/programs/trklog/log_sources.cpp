// log_sources.cpp - the node logs of LOGFILE that are there.
#include "programs/trklog/log_sources.h"

#include "board/file_probe.h"
#include "board/node_names.h"
#include "platform/dos_files.h"

namespace torvik {
namespace {

constexpr unsigned kMostNodes = 255;  // two hexadecimal digits

}  // namespace

std::vector<LogSource> ConfiguredLogs(const VerifierConfig& config, std::optional<std::uint8_t> onlyNode) {
  std::vector<LogSource> logs;
  for (unsigned node = 0; node <= kMostNodes; ++node) {
    if (onlyNode && *onlyNode != node) continue;
    PString name = config.LOGFILE;
    PString dropFile = config.DROPFILE;  // completed alongside, as the door does; not used here
    CompleteNodeNames(dropFile, name, static_cast<std::uint8_t>(node));
    const std::string host = HostPath(name.view());
    if (KindOf(host) == FileKind::kMissing) continue;
    logs.push_back({name.str(), host, static_cast<std::uint8_t>(node)});
  }
  return logs;
}

}  // namespace torvik
