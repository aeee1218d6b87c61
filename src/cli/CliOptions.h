#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quenvar {

// Options common to every command of quenvar-cli, and the words that remain.
struct CliOptions {
  std::optional<std::string> catalogue;  // --catalogue FILE
  std::optional<int> language;           // --lang de|en, as 7 or 9
  // Connection: --tcp HOST[:PORT] or --rtu PORT with --baud, --parity, --stop, --data; --unit.
  std::optional<std::string> tcpHost;
  std::optional<std::string> rtuPort;
  int baudRate = 38400;
  std::string parity = "N";
  int stopBits = 1;
  int dataBits = 8;
  int unit = 1;
  std::vector<std::string> words;        // the command and its arguments

  // Takes the common options out of argv. Returns false and names the bad argument in
  // `badArgument` when an option is unknown or lacks its value.
  static bool Parse(int argc, char** argv, CliOptions& options, std::string& badArgument);
};

}  // namespace quenvar
