/*
 * Wraps another slave device and answers register reads, register writes and coil writes with a
 * rule's exception code when the request touches that rule's reference. Everything else, including
 * file records and identification objects, is passed on untouched.
 */
#include "ExceptionInjector.h"

namespace quenvar::sim {

// Protocol addresses start at 0 and references at 1, so address 99 with count 2 covers references
// 100-101, and a rule for 101 matches. The first matching rule wins; a rule with code 0 lets the
// request through.
std::uint8_t ExceptionInjector::Injected(std::uint16_t address, std::size_t count) const {
  const std::uint32_t first = address + 1u;
  for (const Rule& rule : rules_) {
    if (rule.reference >= first && rule.reference < first + count) return rule.code;
  }
  return 0;
}

std::uint8_t ExceptionInjector::ReadHoldingRegisters(std::uint16_t address, std::span<std::uint16_t> values) {
  if (const std::uint8_t code = Injected(address, values.size())) return code;
  return device_.ReadHoldingRegisters(address, values);
}

std::uint8_t ExceptionInjector::ReadInputRegisters(std::uint16_t address, std::span<std::uint16_t> values) {
  if (const std::uint8_t code = Injected(address, values.size())) return code;
  return device_.ReadInputRegisters(address, values);
}

std::uint8_t ExceptionInjector::WriteRegisters(std::uint16_t address, std::span<const std::uint16_t> values) {
  if (const std::uint8_t code = Injected(address, values.size())) return code;
  return device_.WriteRegisters(address, values);
}

std::uint8_t ExceptionInjector::WriteCoil(std::uint16_t address, bool on) {
  if (const std::uint8_t code = Injected(address, 1)) return code;
  return device_.WriteCoil(address, on);
}

std::uint8_t ExceptionInjector::ReadFileRecord(std::uint16_t fileNumber, std::uint16_t recordNumber,
                                               std::span<std::uint16_t> values) {
  return device_.ReadFileRecord(fileNumber, recordNumber, values);
}

std::string ExceptionInjector::IdentificationObject(int objectId) { return device_.IdentificationObject(objectId); }

}  // namespace quenvar::sim
