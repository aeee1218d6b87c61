// quenvar-cli: the terminal tool. Commands work on the catalogue the program itself would load,
// in the language of the user's settings, unless --catalogue and --lang say otherwise.
#include "app/Settings.h"
#include "cli/CatalogueCommands.h"
#include "cli/CliOptions.h"
#include "cli/ConnectionCommands.h"
#include "params/CParameterManager.h"
#include "platform/IniProfile.h"
#include "platform/NumberFormat.h"
#include "platform/Strings.h"

#include <iostream>

using namespace quenvar;

int main(int argc, char** argv) {
  IniProfile profile;
  Settings settings(profile);
  CliOptions options;
  std::string badArgument;
  const bool parsed = CliOptions::Parse(argc, argv, options, badArgument);
  // --lang overrides the stored language; the stored one is used even for the bad-option message,
  // since the language is chosen before the parse result is checked.
  const int language = options.language.value_or(settings.Language());
  if (!parsed) {
    std::cerr << FormatNumber(Strings::Get(StringId::CliBadOption, language).c_str(),
                              badArgument.c_str())
              << '\n'
              << Strings::Get(StringId::CliUsage, language);
    return 2;
  }
  // No words prints usage to stderr and exits with 2; "help" or "--help" prints it to stdout and
  // exits with 0.
  if (options.words.empty() || options.words[0] == "--help" || options.words[0] == "help") {
    (options.words.empty() ? std::cerr : std::cout) << Strings::Get(StringId::CliUsage, language);
    return options.words.empty() ? 2 : 0;
  }

  CParameterManager catalogue;
  catalogue.SetLanguage(language);
  // A failed load is not fatal: its problems are printed, and the command still runs on whatever
  // was loaded.
  const bool loaded = catalogue.Load(options.catalogue.value_or(settings.GetCatalogueFile()));
  for (const std::string& problem : catalogue.Problems()) std::cerr << problem << '\n';

  const std::string command = options.words[0];
  const std::vector<std::string> args(options.words.begin() + 1, options.words.end());
  CatalogueCommands commands(catalogue, language, std::cout, std::cerr);
  // Both command sets are built on every run; only the chosen one is used.
  ConnectionCommands connection(catalogue, options, profile, language, std::cout, std::cerr);
  int exitCode;
  if (command == "tree") {
    exitCode = commands.Tree();
  } else if (command == "describe") {
    exitCode = commands.Describe(args);
  } else if (command == "convert") {
    exitCode = commands.Convert(args);
  } else if (command == "get") {
    exitCode = connection.Get(args);
  } else if (command == "set") {
    exitCode = connection.Set(args);
  } else if (command == "ident") {
    exitCode = connection.Ident();
  } else {
    std::cerr << FormatNumber(Strings::Get(StringId::CliUnknownCommand, language).c_str(),
                              command.c_str())
              << '\n'
              << Strings::Get(StringId::CliUsage, language);
    return 2;
  }
  // A failed catalogue load turns a successful command into exit code 1, but a command's own
  // failure code is kept. With loaded false, exit code 0 becomes 1, while 3 stays 3.
  return loaded || exitCode != 0 ? exitCode : 1;
}
