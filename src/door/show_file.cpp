// Channel::ShowFile: a screen file, byte for byte, through the colour-code reader.
#include <fcntl.h>

#include <memory>
#include <string_view>

#include "door/channel.h"
#include "platform/console/console.h"
#include "platform/dos_files.h"
#include "platform/regular_file.h"

namespace torvik {

void Channel::ShowFile(const PString& name) {
  RunIdleHooks();
  // Opened for reading only: a screen installed read-only must still show.
  // Only a regular file is a screen file: a FIFO would hang the open, and a
  // device or a directory never ends.
  FileDescriptor file = OpenRegularFile(HostPath(name.view()), O_RDONLY);
  if (!file) {
    PString shown = name;
    shown.append(".");
    // The name is the configuration's: drawn, not obeyed, on the console.
    WriteCodedGlyphs("Unable to open ", shown);
    WriteChar(kCarriageReturn);
    WriteChar(kLineFeed);
    return;
  }
  auto block = std::make_unique<std::uint8_t[]>(kShowFileBlockSize);
  for (;;) {
    ssize_t got = ReadBlock(file.get(), block.get(), kShowFileBlockSize);
    if (got <= 0) break;  // end of file, or the file cannot be read further
    CodedRun(std::string_view(reinterpret_cast<const char*>(block.get()), static_cast<std::size_t>(got)));
  }
}

}  // namespace torvik
