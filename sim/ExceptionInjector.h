#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "modbus/MbusSlaveDevice.h"

namespace quenvar::sim {

// Passes requests on to a device, except those that touch a chosen register (or coil)
// reference: they get a chosen exception code instead, so that a master's handling of each
// exception can be driven on purpose.
class ExceptionInjector : public MbusSlaveDevice {
 public:
  struct Rule {
    std::uint32_t reference = 0;
    std::uint8_t code = 0;
  };

  ExceptionInjector(MbusSlaveDevice& device, std::vector<Rule> rules) : device_(device), rules_(std::move(rules)) {}

  std::uint8_t ReadHoldingRegisters(std::uint16_t address, std::span<std::uint16_t> values) override;
  std::uint8_t ReadInputRegisters(std::uint16_t address, std::span<std::uint16_t> values) override;
  std::uint8_t WriteRegisters(std::uint16_t address, std::span<const std::uint16_t> values) override;
  std::uint8_t WriteCoil(std::uint16_t address, bool on) override;
  std::uint8_t ReadFileRecord(std::uint16_t fileNumber, std::uint16_t recordNumber,
                              std::span<std::uint16_t> values) override;
  std::string IdentificationObject(int objectId) override;

 private:
  // The code for a request on `count` references from protocol address `address` on, or 0.
  std::uint8_t Injected(std::uint16_t address, std::size_t count) const;

  MbusSlaveDevice& device_;
  std::vector<Rule> rules_;
};

}  // namespace quenvar::sim
