// FossilChannel::SendModemString: the modem command strings of the configuration.
#include "door/fossil_channel.h"
#include "platform/console/console.h"
#include "platform/signals.h"

namespace torvik {
namespace {

// The special characters of a modem command string; none of them can be sent
// to the modem itself.
constexpr char kModemReturn = '|';
constexpr char kModemPauseOneSecond = '~';
constexpr char kModemPauseHalfSecond = '`';
constexpr char kModemRaiseDtr = '^';
constexpr char kModemLowerDtr = 'v';

constexpr double kOneSecond = 1.0;
constexpr double kHalfSecond = 0.5;

}  // namespace

void FossilChannel::SendModemString(const PString& s) {
  RunIdleHooks();
  for (char c : s) {
    // A signal that no hook acted on, or a line that is gone: the rest of the
    // string (a dial, DTR raised again) is not sent.
    if (PendingSignal() != 0 || LineGone()) return;
    switch (c) {
      case kModemReturn:
        WriteChar(kCarriageReturn);
        break;
      case kModemPauseOneSecond:
        Wait(kOneSecond);
        break;
      case kModemPauseHalfSecond:
        Wait(kHalfSecond);
        break;
      // DTR reaches the driver even for port 255: the driver decides what that means.
      case kModemRaiseDtr:
        FossilSetDTR(Port, true);
        break;
      case kModemLowerDtr:
        FossilSetDTR(Port, false);
        break;
      default:
        WriteChar(static_cast<std::uint8_t>(c));
        break;
    }
  }
}

}  // namespace torvik
