#pragma once

#include <cstdint>
#include <span>

namespace quenvar {

// The Modbus RTU CRC-16 (reflected polynomial 0xA001, start value 0xFFFF), shared by master
// and slave. On the wire it follows the frame low byte first.
class ModbusCrc {
 public:
  static std::uint16_t Compute(std::span<const std::uint8_t> bytes);
  // Writes the CRC of `frame` into the two bytes at `crc` (low byte first).
  static void Put(std::span<const std::uint8_t> frame, std::uint8_t* crc);
  // Whether the last two bytes of `frame` are the CRC of the bytes before them.
  static bool Check(std::span<const std::uint8_t> frame);
};

}  // namespace quenvar
