#include "cli/CliOptions.h"

#include "platform/Strings.h"

namespace quenvar {

bool CliOptions::Parse(int argc, char** argv, CliOptions& options, std::string& badArgument) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&]() -> std::optional<std::string> {
      if (i + 1 >= argc) return std::nullopt;
      return std::string(argv[++i]);
    };
    if (arg == "--catalogue") {
      options.catalogue = value();
      if (!options.catalogue) {
        badArgument = arg;
        return false;
      }
    } else if (arg == "--lang") {
      const auto lang = value();
      if (lang == "de") {
        options.language = kLanguageGerman;
      } else if (lang == "en") {
        options.language = kLanguageEnglish;
      } else {
        badArgument = lang ? arg + " " + *lang : arg;
        return false;
      }
    } else {
      // Command words, and options that belong to a command (such as --raw), stay in order.
      options.words.push_back(arg);
    }
  }
  return true;
}

}  // namespace quenvar
