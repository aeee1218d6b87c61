#pragma once

#include <optional>
#include <string>

namespace quenvar {

// Whether this user may open a serial port, and if not, which group would let them.
class SerialPortAccess {
 public:
  // The device path the controller opens for a port name: "/dev/" + name for a bare name.
  static std::string DevicePath(const std::string& port);
  // The group owning the device when it exists but this user may not read and write it;
  // empty when access is fine or the device does not exist.
  static std::optional<std::string> MissingGroup(const std::string& port);
};

}  // namespace quenvar
