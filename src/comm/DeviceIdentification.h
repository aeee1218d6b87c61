#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace quenvar {

// The filter's identification: the basic objects 0, 1 and 2 of a read-device-identification
// reply (vendor, product code, revision), each as id, length and text.
struct DeviceIdentification {
  static constexpr std::size_t kBufferSize = 102;

  std::string vendorName;
  std::string productCode;
  std::string revision;

  // Takes the texts from the object list; each text ends at its first zero byte or at the end
  // of the buffer. A length that points outside the buffer gives empty texts from there on.
  static DeviceIdentification Parse(std::span<const uint8_t> objects);
};

}  // namespace quenvar
