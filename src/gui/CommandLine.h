#pragma once

#include "gui/AppOptions.h"

#include <string>
#include <vector>

namespace quenvar {

// The program's own command-line options (Qt has taken its own before).
class CommandLine {
 public:
  // Fills `options`; false with the offending argument in `error` on an unknown option.
  static bool Parse(const std::vector<std::string>& args, AppOptions& options, std::string& error);
};

}  // namespace quenvar
