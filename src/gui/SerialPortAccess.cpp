/*
 * Turns port names into device paths and uses stat, access and the group database to report the
 * group owning a device this user cannot open.
 */
#include "gui/SerialPortAccess.h"

#include <cerrno>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quenvar {

std::string SerialPortAccess::DevicePath(const std::string& port) {
  return port.find('/') == std::string::npos ? "/dev/" + port : port;
}

std::optional<std::string> SerialPortAccess::MissingGroup(const std::string& port) {
  if (port.empty()) return std::nullopt;
  const std::string path = DevicePath(port);
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  // Only EACCES counts as a permissions problem; any other failure gives no group.
  if (::access(path.c_str(), R_OK | W_OK) == 0 || errno != EACCES) return std::nullopt;
  if (const group* owner = ::getgrgid(info.st_gid)) return std::string(owner->gr_name);
  // With no group entry, the numeric gid is returned as text.
  return std::to_string(info.st_gid);
}

}  // namespace quenvar
