#pragma once

#include <cstdint>
#include <string>

namespace quenvar {

// The two device texts the filter shows in registers 80 and 100, kept program-wide: written
// by the communication worker, read by the user interface.
class CDeviceTexts {
 public:
  static constexpr int kRegisterCount = 10;

  // Stores a text read from `reference`; texts from other references than 80 and 100 are dropped.
  static void Store(uint32_t reference, const std::string& text);
  static std::string DeviceText80();
  static std::string DeviceText100();
  // The text in 10 registers: each register's high byte first, cut at the first zero byte.
  static std::string FromRegisters(const uint16_t registers[kRegisterCount]);
  // Both texts back to empty (for tests and a new connection).
  static void Clear();
};

}  // namespace quenvar
