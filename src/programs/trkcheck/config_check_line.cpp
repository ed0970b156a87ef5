// config_check_line.cpp - the line of the port: its name, whether it opens,
// its carrier, and what the dial-back needs of the modem behind it.
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "door/fossil_channel.h"
#include "platform/serial/buffered_line.h"
#include "platform/serial/fossil.h"
#include "platform/serial/line_driver.h"
#include "platform/serial/rfc2217_line.h"
#include "platform/serial/serial_line.h"
#include "platform/signals.h"
#include "programs/trkcheck/config_check.h"

namespace torvik {

namespace {

// A network port's server tells the line's carrier in a notification just
// after the connection, and a server that turns a client away (another holds
// the port) sends its reason and closes as soon; a mute server sends nothing,
// and its line counts as open once this has passed.
constexpr int kServerWordWaitMs = 2000;
// Of what a server sent before it closed, this much is shown.
constexpr std::size_t kServerTextShown = 120;

constexpr std::string_view kModemHint =
    "the dial-back needs a modem that reports carrier (AT&C1) and hangs up when DTR drops (AT&D2): one that "
    "ignores DTR (AT&D0, as some come from the factory) is hung up only by the +++ escape of DIAL_HANGUP, and "
    "where that fails too the caller's call stays up and torvik ends the run (\"Hang-up failed: carrier still "
    "present.\"); on a line without carrier detect, end the line's name with ,local";
// What a line without carrier detect cannot do, whatever its kind.
constexpr std::string_view kNoProof =
    "the hang-up cannot be seen, so a call-back on this line cannot be proven (a caller whose call was never "
    "dropped could type CONNECT and pass); a caller who hangs up is seen only by the modem's NO CARRIER";

// Lets the line read what its server sends after the open until the server
// has said how the line stands (or closed it), for at most the wait: a sleep
// in poll() on the driver's descriptors, the status asked at every wake, as
// the verifier's own waits do; a signal ends it early.
void AwaitServer(std::uint16_t port, const SerialLine& line, int waitMs) {
  FossilDriver* driver = InstalledFossilDriver();
  if (driver == nullptr) return;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  for (;;) {
    FossilStatus(port);
    if (!line.AwaitsServer() || PendingSignal() != 0) return;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) return;
    std::vector<pollfd> fds;
    driver->AddPollDescriptors(fds);
    if (fds.empty()) return;
    // Never the whole wait at once: a line that paces its reads offers no input to wake on.
    ::poll(fds.data(), fds.size(), static_cast<int>(std::min<long long>(left, kReadWakeMs)));
  }
}

// What arrived on the line before it went, without the line ends around it;
// the checklist makes it printable.
std::string TextLeftOn(std::uint16_t port) {
  std::string text;
  while (text.size() < kServerTextShown && (FossilStatus(port) & kStatusDataReady) != 0) {
    text.push_back(static_cast<char>(FossilReceive(port)));
  }
  constexpr std::string_view kLineSpace = " \t\r\n";
  const std::size_t first = text.find_first_not_of(kLineSpace);
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(kLineSpace) - first + 1);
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
    list.Info(label +
              ": no -B: without the caller's rate, which the board passes, torvik takes a start for a "
              "local one and refuses it");
  }

  auto* host = dynamic_cast<LineDriver*>(InstalledFossilDriver());
  if (!FossilOpen(port)) {
    const std::string why = host != nullptr ? host->LastError() : "";
    list.Fail(label + ": does not open: " + std::string(kFossilNotResponding) + (why.empty() ? "" : " (" + why + ")"));
    list.Info(std::string(kModemHint));
    return;
  }
  const bool local = name.ends_with(kLocalSuffix);
  const bool network = HasRfc2217Scheme(name);
  const SerialLine* line = host != nullptr ? host->LineOf(port) : nullptr;
  if (network && line != nullptr) AwaitServer(port, *line, kServerWordWaitMs);
  if (network && line != nullptr && line->Gone()) {
    // torvik would take every call on this line for a lost carrier.
    const std::string text = TextLeftOn(port);
    FossilClose(port);
    list.Fail(label + ": the server closed the connection at once" + (text.empty() ? "" : ": \"" + text + "\"") +
              " (another client holds the port?)");
    return;
  }
  const bool carrier = (FossilStatus(port) & kStatusCarrier) != 0;
  // Apart from ,local, a device without modem lines (a pty) has no carrier
  // wire, and a network port whose server has not reported the carrier by
  // now (as it does just after the connection) is taken for one without.
  const bool carrierWire = LineHasCarrierWire(port);
  FossilClose(port);

  list.Ok(label + ": opens");
  if (local) {
    list.Warn(label + ": no carrier detect (,local): carrier read as present while the line is there; " +
              std::string(kNoProof));
  } else if (!carrierWire && network) {
    list.Warn(label + ": the server has not reported the carrier (no modem-state notification within " +
              std::to_string(kServerWordWaitMs / 1000) +
              " s), and torvik takes the port for a line without carrier detect; " + std::string(kNoProof));
  } else if (!carrierWire) {
    list.Warn(label + ": no modem lines (a pty): carrier read as present; " + std::string(kNoProof));
  } else if (carrier) {
    // A simulated line (modemsim) starts with a call up; a real one checked
    // between calls has none, and its carrier then means AT&C0.
    list.Warn(label +
              ": carrier present: a call is up now (a caller, or modemsim's simulated call), or the modem "
              "reports carrier always (AT&C0), with which torvik would never see a caller hang up; with no call "
              "on the line the carrier must be absent");
  } else {
    list.Ok(label + ": carrier absent: no call now, as a modem set to AT&C1 reports it" +
            (network ? " (the server reports it)" : ""));
  }
  list.Info(std::string(kModemHint));
}

}  // namespace torvik
