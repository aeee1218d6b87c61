/*
 * Walks argv once. Each recognised option takes the argument after it, has that value checked, and
 * stores it in CliOptions. Every other argument is kept in order as a word. Parsing stops at the
 * first bad option and reports it, with its value when there is one.
 */
#include "cli/CliOptions.h"

#include "platform/Strings.h"

namespace quenvar {

bool CliOptions::Parse(int argc, char** argv, CliOptions& options, std::string& badArgument) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Consumes the next argument by advancing i, so an option's value is never also taken as a
    // word; nullopt when the option is last.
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
      // Comparing an empty optional with a string is false, so a missing value lands in the error
      // branch, which then names only the option.
      if (lang == "de") {
        options.language = kLanguageGerman;
      } else if (lang == "en") {
        options.language = kLanguageEnglish;
      } else {
        badArgument = lang ? arg + " " + *lang : arg;
        return false;
      }
    } else if (arg == "--tcp" || arg == "--rtu" || arg == "--parity") {
      const auto text = value();
      // Only --parity restricts its text, to exactly N, E or O; lower case is refused.
      const bool parityOk = arg != "--parity" || (text && (*text == "N" || *text == "E" || *text == "O"));
      if (!text || text->empty() || !parityOk) {
        badArgument = text ? arg + " " + *text : arg;
        return false;
      }
      if (arg == "--tcp") options.tcpHost = *text;
      else if (arg == "--rtu") options.rtuPort = *text;
      else options.parity = *text;
    } else if (arg == "--baud" || arg == "--stop" || arg == "--data" || arg == "--unit") {
      const auto text = value();
      int number = 0;
      // Fewer than 10 digits keeps stoi in range (at most 999999999), and allowing only digits
      // rules out signs.
      bool ok = text && !text->empty() && text->size() < 10;
      if (ok)
        for (char c : *text) ok = ok && c >= '0' && c <= '9';
      if (ok) number = std::stoi(*text);
      // Ranges: unit 0 to 255, stop 1 or 2, data 5 to 8, baud non-zero. For example, "--data 9"
      // fails and reports "--data 9".
      if (!ok || (arg == "--unit" && number > 255) || (arg == "--stop" && number != 1 && number != 2) ||
          (arg == "--data" && (number < 5 || number > 8)) || (arg == "--baud" && number == 0)) {
        badArgument = text ? arg + " " + *text : arg;
        return false;
      }
      if (arg == "--baud") options.baudRate = number;
      else if (arg == "--stop") options.stopBits = number;
      else if (arg == "--data") options.dataBits = number;
      else options.unit = number;
    } else {
      // Command words, and options that belong to a command (such as --raw), stay in order.
      options.words.push_back(arg);
    }
  }
  return true;
}

}  // namespace quenvar
