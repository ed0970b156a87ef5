// config_check_line.cpp - the line of the port: its name, whether it opens,
// its carrier, and what the dial-back needs of the modem behind it.
#include <poll.h>

#include <chrono>
#include <string_view>
#include <vector>

#include "door/fossil_channel.h"
#include "platform/serial/fossil.h"
#include "platform/serial/line_driver.h"
#include "platform/serial/rfc2217_line.h"
#include "platform/signals.h"
#include "verifier/config_check.h"

namespace torvik {

namespace {

// A network port tells its carrier in a notification after the connection;
// until then the line reads carrier present. This long is given to it.
constexpr int kNotificationWaitMs = 1000;

constexpr std::string_view kModemHint =
    "the dial-back needs a modem that reports carrier (AT&C1) and hangs up when DTR drops (AT&D2); "
    "on a line without carrier detect, end the line's name with ,local";

// Lets the line read what its far end sent since the open, for at most the
// wait: a sleep in poll() on the driver's descriptors, the status asked at
// every wake, as the verifier's own waits do; a signal ends it early.
void LetLineSettle(std::uint16_t port, int waitMs) {
  FossilDriver* driver = InstalledFossilDriver();
  if (driver == nullptr) return;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  for (;;) {
    FossilStatus(port);
    if (PendingSignal() != 0) return;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) return;
    std::vector<pollfd> fds;
    driver->AddPollDescriptors(fds);
    if (fds.empty()) return;
    ::poll(fds.data(), fds.size(), static_cast<int>(left));
  }
}

}  // namespace

void CheckLine(const CheckSetup& setup, const CommandLine& switches, Checklist& list) {
  if (switches.port == kNoRemotePort) {
    list.Info("line: not checked (give -P with the port the board passes to torvik)");
    return;
  }
  const std::string label = "line " + std::to_string(switches.port);
  if (switches.port == 0) {
    list.Fail(label + ": -P0 names no port: torvik would run on the local console and refuse the caller");
    return;
  }
  // The verifier's port n is the driver's n - 1, as FOSSIL counts.
  const auto port = static_cast<std::uint16_t>(switches.port - 1);
  const std::string variable = LineVariableOf(port);
  const char* setting = setup.lineSetting ? setup.lineSetting(variable) : nullptr;
  const std::string name = LineNameOf(port, setting);
  const bool named = setting != nullptr && *setting != '\0';
  list.Info(label + ": " + (named ? variable + "=" + name : name + " (" + variable + " is not set)"));
  if (switches.speed == 0) {
    list.Info(label + ": no -B: without the caller's rate, which the board passes, torvik takes a start for a "
                      "local one and refuses it");
  }

  if (!FossilOpen(port)) {
    std::string why;
    if (auto* host = dynamic_cast<LineDriver*>(InstalledFossilDriver())) why = host->LastError();
    list.Fail(label + ": does not open: " + std::string(kFossilNotResponding) + (why.empty() ? "" : " (" + why + ")"));
    list.Info(std::string(kModemHint));
    return;
  }
  const bool local = name.ends_with(kLocalSuffix);
  const bool network = HasRfc2217Scheme(name);
  // Apart from ,local, only a device without modem lines (a pty) has no
  // carrier wire: a network port's carrier is its server's word.
  const bool carrierWire = LineHasCarrierWire(port);
  if (network) LetLineSettle(port, kNotificationWaitMs);
  const bool carrier = (FossilStatus(port) & kStatusCarrier) != 0;
  FossilClose(port);

  list.Ok(label + ": opens");
  if (local) {
    list.Info(label + ": carrier read as present while the line is there (,local): a caller who hangs up is "
                      "not seen until the line itself goes");
  } else if (!carrierWire) {
    list.Info(label + ": no modem lines (a pty): carrier read as present");
  } else if (carrier) {
    list.Warn(label + ": carrier present with no call on the line: a modem set to AT&C0 reports carrier always, "
                      "and torvik would never see a caller hang up (unless a call is on the line now)");
  } else {
    list.Ok(label + ": carrier absent: no call now, as a modem set to AT&C1 reports it");
  }
  list.Info(std::string(kModemHint));
}

}  // namespace torvik
