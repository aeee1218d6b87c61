#pragma once

#include <cstdint>
#include <string>

namespace quenvar {

// The stored connection record, with the defaults of a first start.
struct ConnectionSettings {
  static constexpr int32_t kProtocolTcp = 0;
  static constexpr int32_t kProtocolRtu = 1;

  int32_t protocol = kProtocolRtu;
  std::string host = "0.0.0.0";
  std::string comPort = "COM1";
  int32_t baudRate = 38400;
  uint16_t dataBits = 8;
  uint16_t stopBits = 1;
  std::string parity = "N";
  int32_t slaveId = 1;
  int32_t modem = 0;

  bool operator==(const ConnectionSettings&) const = default;
};

}  // namespace quenvar
