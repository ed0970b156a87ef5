// line_driver.cpp - FOSSIL ports mapped onto termios devices and RFC 2217 ports.
#include "platform/serial/line_driver.h"

#include <cstdlib>
#include <memory>
#include <string_view>
#include <utility>

#include "platform/serial/rfc2217_line.h"
#include "platform/serial/termios_line.h"

namespace torvik {

// Maps port numbers to serial lines, each a local device or an RFC 2217 connection, chosen by an
// environment variable or a default device path. Activate opens a line and stores it in lines_,
// which owns it until Deactivate erases it; calls for one port look it up through Find and give a
// neutral answer when there is none. Around a sleep, AddPollDescriptors and WakeMs say what to
// wait for and how long, and AfterPoll then lets the open lines take in what came.
std::string LineVariableOf(std::uint16_t port) {
  return kLineVariablePrefix + std::to_string(static_cast<unsigned>(port) + 1);
}

std::string LineNameOf(std::uint16_t port, const char* setting) {
  // An empty variable counts as unset. The default uses the port number itself while the
  // variable's name is one higher: port 0 has the variable ending in 1 and the device ending in 0.
  if (setting != nullptr && *setting != '\0') return setting;
  return kDefaultDevicePrefix + std::to_string(port);
}

bool LineDriver::Activate(std::uint16_t port, std::uint16_t& info) {
  if (port == kNoRemotePort) {
    lastError_ = "port 255 is no line";
    return false;
  }
  // A port that is already open keeps its line and reports success; its variable is not read
  // again.
  if (lines_.count(port) == 0) {
    const std::string variable = LineVariableOf(port);
    const char* setting = std::getenv(variable.c_str());
    const std::string name = LineNameOf(port, setting);
    // The suffix is cut from path only; name keeps it, so an error message shows the setting as it
    // was given.
    std::string path = name;
    const bool local = path.ends_with(kLocalSuffix);
    if (local) path.resize(path.size() - std::string_view(kLocalSuffix).size());
    std::string error;
    std::unique_ptr<SerialLine> line;
    bool carrierWire = !local;
    if (!HasRfc2217Scheme(path)) {
      std::unique_ptr<TermiosLine> device = TermiosLine::Open(path, error);
      // device is null when the open failed, so it is tested before its modem lines are asked for;
      // the failure itself is handled below, at the check of line.
      carrierWire = carrierWire && device && device->HasModemLines();
      line = std::move(device);
    } else if (const auto address = ParseRfc2217Address(path)) {
      line = Rfc2217Line::Connect(*address, kConnectTimeoutMs, error);
    } else {
      error = "not of the form rfc2217://HOST:PORT";
    }
    if (!line) {
      const bool named = setting != nullptr && *setting != '\0';
      // Gives "TORVIK_COM1=NAME: reason" for a set variable and "NAME (TORVIK_COM1 is not set):
      // reason" for the default, so the sysop sees which one to change.
      lastError_ = (named ? variable + "=" + name : name + " (" + variable + " is not set)") + ": " + error;
      return false;
    }
    lines_[port] = OpenLine{std::move(line), local, carrierWire};
    found_ = nullptr;
  }
  info = kFossilInfoWord;
  return true;
}

void LineDriver::Deactivate(std::uint16_t port) {
  // Erasing destroys the line with its entry. found_ may point at that entry, so it must be
  // cleared here before the next Find.
  lines_.erase(port);
  found_ = nullptr;
}

// Remembers the last port found, which spares repeated calls on one port the lookup. Misses are
// not remembered, so a port opened later is found at once.
LineDriver::OpenLine* LineDriver::Find(std::uint16_t port) {
  if (found_ != nullptr && foundPort_ == port) return found_;
  const auto found = lines_.find(port);
  if (found == lines_.end()) return nullptr;
  foundPort_ = port;
  found_ = &found->second;
  return found_;
}

SerialLine* LineDriver::LineOf(std::uint16_t port) {
  OpenLine* open = Find(port);
  return open != nullptr ? open->line.get() : nullptr;
}

std::uint16_t LineDriver::SetRate(std::uint16_t port, std::uint32_t bitsPerSecond) {
  SerialLine* line = LineOf(port);
  if (line == nullptr) return kIdleLineStatus;
  line->SetRate(bitsPerSecond);
  return Status(port);
}

std::uint16_t LineDriver::Status(std::uint16_t port) {
  OpenLine* open = Find(port);
  if (open == nullptr) return kIdleLineStatus;
  std::uint16_t status = open->line->Status();
  // A local line shows carrier whatever its own status says, but only until it is gone; after that
  // the loss must come through.
  if (open->local && !open->line->Gone()) status |= kStatusCarrier;
  return status;
}

bool LineDriver::HasCarrierWire(std::uint16_t port) {
  OpenLine* open = Find(port);
  // CarrierReported is asked on each call rather than stored at opening, so the answer can change
  // while the line is open.
  return open != nullptr && open->carrierWire && open->line->CarrierReported();
}

bool LineDriver::LineGone(std::uint16_t port) {
  SerialLine* line = LineOf(port);
  if (line == nullptr) return false;
  // Through the status, so a loop that sleeps on its own still learns of it.
  line->Status();
  return line->Gone();
}

void LineDriver::Transmit(std::uint16_t port, std::uint8_t byte) {
  if (SerialLine* line = LineOf(port)) line->Write(byte);
}

std::size_t LineDriver::TransmitRun(std::uint16_t port, std::span<const std::uint8_t> bytes, std::uint16_t& status) {
  SerialLine* line = LineOf(port);
  // Without a line the whole run counts as taken, in keeping with the idle status, which shows
  // room.
  const std::size_t taken = line != nullptr ? line->WriteRun(bytes) : bytes.size();
  status = Status(port);
  return taken;
}

std::uint8_t LineDriver::Receive(std::uint16_t port) {
  SerialLine* line = LineOf(port);
  if (line == nullptr) return 0;
  // A read that ends without a byte gives 0, the same value as a received zero byte.
  return line->Read().value_or(0);
}

void LineDriver::SetDtr(std::uint16_t port, bool raise) {
  if (SerialLine* line = LineOf(port)) line->SetDtr(raise);
}

void LineDriver::PurgeOutput(std::uint16_t port) {
  if (SerialLine* line = LineOf(port)) line->PurgeOutput();
}

void LineDriver::PurgeInput(std::uint16_t port) {
  if (SerialLine* line = LineOf(port)) line->PurgeInput();
}

void LineDriver::AwaitOutput(std::uint16_t port) {
  if (SerialLine* line = LineOf(port)) line->AwaitOutput(kAwaitOutputMs);
}

OutputBacklog LineDriver::Backlog(std::uint16_t port) {
  SerialLine* line = LineOf(port);
  if (line == nullptr) return {};
  return OutputBacklog{line->QueuedOutput(), line->Rate()};
}

void LineDriver::AddPollDescriptors(std::vector<pollfd>& fds) {
  for (const auto& [port, open] : lines_) open.line->AddPollDescriptors(fds);
}

void LineDriver::AfterPoll(std::span<const pollfd> fds) {
  // One time for the whole pass, so the lines are all judged at the same instant.
  const LineTime now = std::chrono::steady_clock::now();
  tookInput_ = false;
  // Woken must stand left of the ||. The other way round, the first line that took something in
  // would keep the later ones from being called, and their input would go unnoticed.
  for (const auto& [port, open] : lines_) tookInput_ = open.line->Woken(fds, now) || tookInput_;
}

int LineDriver::WakeMs(bool drain) {
  const LineTime now = std::chrono::steady_clock::now();
  int soonest = -1;
  for (const auto& [port, open] : lines_) {
    const int ms = open.line->WakeMs(drain, now);
    // A negative answer means no deadline and is passed over, while 0 counts as due now. Answers
    // of -1, 40 and 15 give 15; with no deadline at all the result stays -1.
    if (ms >= 0 && (soonest < 0 || ms < soonest)) soonest = ms;
  }
  return soonest;
}

void LineDriver::FlushOutput() {
  for (const auto& [port, open] : lines_) open.line->FlushOutput();
}

}  // namespace torvik
