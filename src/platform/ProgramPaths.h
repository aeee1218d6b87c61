#pragma once

#include <string>

namespace quenvar {

// Where the program finds its shipped files and writes its own.
class ProgramPaths {
 public:
  // Directory of the running executable.
  static std::string ExecutableDirectory();
  // The executable's directory when it is writable (a build tree, a portable install);
  // otherwise the per-user data directory, created on demand.
  static std::string ProgramDirectory();
  // Where an installation keeps the shipped catalogue and help files.
  static std::string InstalledDataDirectory();
  // A data file by name: an absolute or ./-relative path as it stands; a bare name in the
  // executable's directory, the program directory, the installed data directory, then the
  // current directory. Empty when none has it.
  static std::string FindDataFile(const std::string& name);
};

}  // namespace quenvar
