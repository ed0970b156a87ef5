// command_line.h - the verifier's switches as the board passes them, and the
// settling of port and speed into the line the door channels open.
//
//   -P<n>  serial port, 1 = the first (16 bits)
//   -B<n>  line rate in bit/s as boards give it, 300 to 115200; 0 = no line (32 bits)
//   -S<n>  any value but 0 keeps the line's settings as the board left them
//   -N<n>  node number (8 bits); 0 or absent = no node digits in file names
//   -C<f>  configuration file, upper-cased
// Switches and values are case-insensitive (the parameter is upper-cased as a
// whole); numbers are the digits at the value's start, so "" and "x" are 0;
// a switch given twice keeps its last value. Nothing here reads a file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/pstring.h"

namespace torvik {

struct CommandLine {
  std::uint16_t port = 255;  // after settling: FOSSIL port (from 0), or 255 for none
  std::uint32_t speed = 0;   // bit/s; 0 when there is no remote line
  std::uint16_t keepLine = 0;
  std::uint8_t node = 0;
  std::optional<PString> configFileName;  // set by -C
};

struct CommandLineResult {
  CommandLine line;
  std::optional<std::string> invalidParameter;  // as typed, when one was not understood
  std::size_t invalidIndex = 0;                 // its place among the parameters
};

// Reads every parameter in turn; stops at the first one it does not know.
// The result is already settled (SettlePortAndSpeed).
CommandLineResult ParseCommandLine(const std::vector<std::string>& parameters);
// The same, with port and speed as given (-P1 is 1, absent is 255), for a
// program that reports on the switches rather than opening the line.
CommandLineResult ReadSwitches(const std::vector<std::string>& parameters);

// A port of 0 or 255 means no line; so does a speed of 0. A line that remains
// is addressed by its FOSSIL number, the port given minus one.
void SettlePortAndSpeed(CommandLine& line) noexcept;

// "Invalid parameter - " and the parameter as typed.
std::string InvalidParameterMessage(const std::string& parameter);
// When the invalid parameter follows a switch given without its value, the
// line that shows how it is written ("-P 1" is "-P1"); otherwise "".
std::string SeparatedValueHint(const std::vector<std::string>& parameters, std::size_t invalidIndex);

}  // namespace torvik
