#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace quenvar {

// What a Modbus slave offers, apart from how requests reach it. Addresses are protocol
// addresses (reference - 1). Every operation returns 0 or the exception code to answer
// with (MbusExceptionCode); a failing read may leave `values` partly filled.
class MbusSlaveDevice {
 public:
  virtual ~MbusSlaveDevice() = default;

  virtual std::uint8_t ReadHoldingRegisters(std::uint16_t address, std::span<std::uint16_t> values) = 0;
  virtual std::uint8_t ReadInputRegisters(std::uint16_t address, std::span<std::uint16_t> values) = 0;
  virtual std::uint8_t WriteRegisters(std::uint16_t address, std::span<const std::uint16_t> values) = 0;
  virtual std::uint8_t WriteCoil(std::uint16_t address, bool on) = 0;
  // `values.size()` registers of file `fileNumber` from register `recordNumber` on; each
  // register's high byte is the first byte of the pair on the wire.
  virtual std::uint8_t ReadFileRecord(std::uint16_t fileNumber, std::uint16_t recordNumber,
                                      std::span<std::uint16_t> values) = 0;
  // The basic identification objects: 0 vendor name, 1 product code, 2 revision.
  virtual std::string IdentificationObject(int objectId) = 0;
};

}  // namespace quenvar
