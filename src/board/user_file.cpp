// user_file.cpp - record-by-record scan of USER.BBS.
#include "board/user_file.h"

#include <fcntl.h>

#include <algorithm>
#include <string>
#include <vector>

#include "board/user_record.h"
#include "platform/dos_files.h"
#include "platform/regular_file.h"

namespace torvik {

namespace {
// Records read per block: large files go by in few reads.
constexpr std::size_t kRecordsPerBlock = 64;
}  // namespace

DuplicateResult FindDuplicatePhone(std::string_view dosPath, const PString& number, const std::function<bool()>& stop) {
  FileDescriptor file = OpenRegularFile(HostPath(dosPath), O_RDONLY);
  if (!file) return {DuplicateScan::kCannotOpen, {}};

  // An empty number would match every record without a verified number.
  if (number.empty()) return {};

  std::vector<unsigned char> block(kRecordsPerBlock * UserRecord::kSize);
  std::size_t held = 0;  // bytes in block, always less than one record between reads
  for (;;) {
    if (stop && stop()) return {DuplicateScan::kStopped, {}};
    ssize_t got = ReadBlock(file.get(), block.data() + held, block.size() - held);
    if (got <= 0) break;  // a read error ends the scan as the end of the file does
    held += static_cast<std::size_t>(got);
    std::size_t whole = held / UserRecord::kSize;
    for (std::size_t i = 0; i < whole; ++i) {
      const unsigned char* record = block.data() + i * UserRecord::kSize;
      PString phone = AsciizToStr(record + UserRecord::kVerifiedPhoneOffset, UserRecord::kVerifiedPhoneWidth);
      if (phone == number) {
        return {DuplicateScan::kFound, AsciizToStr(record + UserRecord::kUserNameOffset, UserRecord::kUserNameWidth)};
      }
    }
    std::size_t used = whole * UserRecord::kSize;
    std::copy(block.begin() + static_cast<std::ptrdiff_t>(used), block.begin() + static_cast<std::ptrdiff_t>(held),
              block.begin());
    held -= used;
  }
  return {};
}

}  // namespace torvik
