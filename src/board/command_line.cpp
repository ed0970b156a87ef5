// command_line.cpp - switch table and port/speed settling.
#include "board/command_line.h"

#include <string_view>

#include "platform/serial/fossil.h"

namespace torvik {

namespace {
// Turns the program's parameters into a CommandLine. ReadSwitches splits each into a two-character
// switch and its value and stops at the first it cannot place; ParseCommandLine then settles port
// and speed if none was refused. SettlePortAndSpeed must run only once on a line, since it takes
// one from a port that stays in use. SeparatedValueHint works from the index that ReadSwitches
// leaves behind.
constexpr std::string_view kPortSwitch = "-P";
constexpr std::string_view kSpeedSwitch = "-B";
constexpr std::string_view kKeepLineSwitch = "-S";
constexpr std::string_view kNodeSwitch = "-N";
constexpr std::string_view kConfigSwitch = "-C";
constexpr std::size_t kSwitchLength = 2;
constexpr std::uint16_t kNoPortGiven = 0;
}  // namespace

void SettlePortAndSpeed(CommandLine& line) noexcept {
  // Either value can switch off the other: no port clears the speed, and no speed then clears the
  // port. -P2 -B9600 settles to port 1 at 9600, while -P2 alone ends as port 255 with speed 0.
  if (line.port == kNoPortGiven || line.port == kNoRemotePort) line.speed = 0;
  if (line.speed == 0) {
    line.port = kNoRemotePort;
  } else {
    line.port = static_cast<std::uint16_t>(line.port - 1);
  }
}

CommandLineResult ReadSwitches(const std::vector<std::string>& parameters) {
  CommandLineResult result;
  CommandLine& line = result.line;
  for (std::size_t index = 0; index < parameters.size(); ++index) {
    const std::string& typed = parameters[index];
    // Set before any test so that both early returns carry it. When every parameter is understood
    // it is left at the last one, so it means something only together with invalidParameter.
    result.invalidIndex = index;
    PString parameter = UpperStr(PString(typed));
    std::string_view text = parameter.view();
    // A bare "-P" passes with an empty value, so in "-P 1" it is the "1" that is refused here.
    if (text.size() < kSwitchLength) {
      result.invalidParameter = typed;
      return result;
    }
    std::string_view name = text.substr(0, kSwitchLength);
    PString value(text.substr(kSwitchLength));
    std::uint32_t number = StrToLong(value);
    if (name == kPortSwitch) {
      line.port = static_cast<std::uint16_t>(number);
    } else if (name == kSpeedSwitch) {
      line.speed = number;
    } else if (name == kKeepLineSwitch) {
      line.keepLine = static_cast<std::uint16_t>(number);
    } else if (name == kNodeSwitch) {
      line.node = static_cast<std::uint8_t>(number);
    } else if (name == kConfigSwitch) {
      line.configFileName = value;
    } else {
      result.invalidParameter = typed;
      return result;
    }
  }
  return result;
}

CommandLineResult ParseCommandLine(const std::vector<std::string>& parameters) {
  CommandLineResult result = ReadSwitches(parameters);
  if (!result.invalidParameter) SettlePortAndSpeed(result.line);
  return result;
}

std::string InvalidParameterMessage(const std::string& parameter) { return "Invalid parameter - " + parameter; }

std::string SeparatedValueHint(const std::vector<std::string>& parameters, std::size_t invalidIndex) {
  // Index 0 has no word before it that could be the bare switch.
  if (invalidIndex == 0 || invalidIndex >= parameters.size()) return {};
  const std::string& bare = parameters[invalidIndex - 1];
  const PString upper = UpperStr(PString(bare));
  const std::string_view name = upper.view();
  // The whole word is compared, so "-P1" before the invalid parameter gives no hint, but "-b"
  // before "9600" suggests "-b9600", in the case it was typed.
  const bool isSwitch = name == kPortSwitch || name == kSpeedSwitch || name == kKeepLineSwitch || name == kNodeSwitch ||
                        name == kConfigSwitch;
  if (!isSwitch) return {};
  const std::string& value = parameters[invalidIndex];
  return "A switch takes its value in the same word: " + bare + value + ", not " + bare + " " + value + ".";
}

}  // namespace torvik
