// user_file.cpp - record-by-record scan of USER.BBS.
#include "board/user_file.h"

#include <fcntl.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "board/user_record.h"
#include "platform/dos_files.h"
#include "platform/regular_file.h"
#include "support/ascii.h"

namespace torvik {

namespace {
// Records read per block: large files go by in few reads.
constexpr std::size_t kRecordsPerBlock = 1024;
// Records between two looks for a reason to stop, so that a signal ends the
// scan of a large block soon.
constexpr std::size_t kRecordsPerStopAsk = 64;

// The NUL-terminated text of a field, as AsciizToStr would take it, equals
// number: compared in place, since a scan of a large file would otherwise
// copy every record's field into a string of its own.
bool FieldEquals(const unsigned char* field, std::size_t width, const PString& number) {
  const std::size_t limit = width < PString::kMaxLength ? width : PString::kMaxLength;
  const void* nul = std::memchr(field, kNul, limit);
  const std::size_t length =
      nul == nullptr ? limit : static_cast<std::size_t>(static_cast<const unsigned char*>(nul) - field);
  return length == number.size() && std::memcmp(field, number.data(), length) == 0;
}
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
      if (i != 0 && i % kRecordsPerStopAsk == 0 && stop && stop()) return {DuplicateScan::kStopped, {}};
      const unsigned char* record = block.data() + i * UserRecord::kSize;
      if (FieldEquals(record + UserRecord::kVerifiedPhoneOffset, UserRecord::kVerifiedPhoneWidth, number)) {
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
