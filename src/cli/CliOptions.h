#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quenvar {

// Options common to every command of quenvar-cli, and the words that remain.
struct CliOptions {
  std::optional<std::string> catalogue;  // --catalogue FILE
  std::optional<int> language;           // --lang de|en, as 7 or 9
  std::vector<std::string> words;        // the command and its arguments

  // Takes the common options out of argv. Returns false and names the bad argument in
  // `badArgument` when an option is unknown or lacks its value.
  static bool Parse(int argc, char** argv, CliOptions& options, std::string& badArgument);
};

}  // namespace quenvar
