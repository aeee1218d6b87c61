/*
 * Parses the program's own arguments; it accepts only the TCP connect option, in two spellings,
 * and when the option is repeated the last value wins.
 */
#include "gui/CommandLine.h"

namespace quenvar {

bool CommandLine::Parse(const std::vector<std::string>& args, AppOptions& options,
                        std::string& error) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const std::string prefix = "--connect-tcp=";
    // {"--connect-tcp", "host"} consumes two arguments; a trailing "--connect-tcp", an empty value
    // or a bare "--connect-tcp=" falls through to the error branch.
    if (arg == "--connect-tcp" && i + 1 < args.size() && !args[i + 1].empty()) {
      options.connectTcp = args[++i];
    } else if (arg.rfind(prefix, 0) == 0 && arg.size() > prefix.size()) {
      options.connectTcp = arg.substr(prefix.size());
    } else {
      error = arg;
      return false;
    }
  }
  return true;
}

}  // namespace quenvar
