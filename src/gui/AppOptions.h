#pragma once

#include <functional>
#include <string>

namespace quenvar {

class Prompter;

// How the application is started: from the command line, or by a test.
struct AppOptions {
  // "HOST[:PORT]": connect over Modbus TCP to this host for this run only; the stored
  // connection settings stay as they are unless the user confirms the settings dialog.
  std::string connectTcp;
  // Message boxes; null for the program's own (Qt message boxes).
  Prompter* prompter = nullptr;
  // Opens a help file; null opens it with the desktop's browser.
  std::function<bool(const std::string& path)> openFile;
  // Finds a shipped data file by name; null uses the program's search path.
  std::function<std::string(const std::string& name)> findDataFile;
};

}  // namespace quenvar
