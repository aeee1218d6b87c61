/*
 * Resolves the program's directories on Linux. The executable's directory comes from
 * /proc/self/exe. The program directory is that directory if writable, else a per-user data
 * directory created on demand. A data directory is fixed at build time. FindDataFile searches
 * these directories in turn.
 */
#include "platform/ProgramPaths.h"

#include "platform/FileIo.h"

#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#ifndef QUENVAR_DATA_DIR
#define QUENVAR_DATA_DIR "/usr/local/share/quenvar"
#endif

namespace quenvar {
namespace {

// XDG_DATA_HOME counts only when it is an absolute path. Otherwise $HOME/.local/share is the base,
// and with neither set the base is /tmp.
std::string UserDataDirectory() {
  std::string base;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/')
    base = xdg;
  else if (const char* home = std::getenv("HOME"); home && *home)
    base = std::string(home) + "/.local/share";
  else
    base = "/tmp";
  return base + "/Dravenhof/Quenvar";
}

}  // namespace

std::string ProgramPaths::ExecutableDirectory() {
  char buffer[PATH_MAX];
  // readlink does not terminate the text, so the length n builds the string. "/prog" gives "/".
  const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return ".";
  std::string path(buffer, static_cast<std::size_t>(n));
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
}

std::string ProgramPaths::ProgramDirectory() {
  const std::string exeDir = ExecutableDirectory();
  if (::access(exeDir.c_str(), W_OK) == 0) return exeDir;
  const std::string dir = UserDataDirectory();
  for (std::size_t pos = 1; pos <= dir.size(); ++pos)
    if (pos == dir.size() || dir[pos] == '/') ::mkdir(dir.substr(0, pos).c_str(), 0755);
  return dir;
}

std::string ProgramPaths::InstalledDataDirectory() { return QUENVAR_DATA_DIR; }

std::string ProgramPaths::FindDataFile(const std::string& name) {
  if (name.empty()) return {};
  if (name.find('/') != std::string::npos) return FileExists(name) ? name : std::string();
  for (const std::string& dir :
       {ExecutableDirectory(), ProgramDirectory(), InstalledDataDirectory()}) {
    const std::string candidate = dir + "/" + name;
    if (FileExists(candidate)) return candidate;
  }
  return FileExists(name) ? name : std::string();
}

}  // namespace quenvar
