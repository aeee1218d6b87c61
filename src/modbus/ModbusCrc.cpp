/*
 * Computes the Modbus RTU CRC-16 from a 256-entry table that is built at compile time. It also
 * writes the CRC after a frame or checks it there. Put and Check both go through Compute, so the
 * two always agree on byte order.
 */
#include "modbus/ModbusCrc.h"

#include <array>

namespace quenvar {

namespace {

// One entry per value of the low byte: the byte-at-a-time form of the bitwise division.
constexpr std::array<std::uint16_t, 256> MakeTable() {
  std::array<std::uint16_t, 256> table{};
  for (unsigned i = 0; i < 256; ++i) {
    unsigned value = i;
    // Eight shifts against the reflected polynomial per table entry. Compute then handles a whole
    // byte with one lookup instead of eight bit steps.
    for (int bit = 0; bit < 8; ++bit) value = (value & 1) ? (value >> 1) ^ 0xA001 : value >> 1;
    table[i] = static_cast<std::uint16_t>(value);
  }
  return table;
}

constexpr std::array<std::uint16_t, 256> kTable = MakeTable();

}  // namespace

std::uint16_t ModbusCrc::Compute(std::span<const std::uint8_t> bytes) {
  std::uint16_t crc = 0xFFFF;
  for (const std::uint8_t byte : bytes) crc = static_cast<std::uint16_t>((crc >> 8) ^ kTable[(crc ^ byte) & 0xFF]);
  return crc;
}

void ModbusCrc::Put(std::span<const std::uint8_t> frame, std::uint8_t* crc) {
  const std::uint16_t value = Compute(frame);
  crc[0] = static_cast<std::uint8_t>(value);
  crc[1] = static_cast<std::uint8_t>(value >> 8);
}

bool ModbusCrc::Check(std::span<const std::uint8_t> frame) {
  if (frame.size() < 2) return false;
  const std::size_t body = frame.size() - 2;
  // The CRC arrives low byte first, the order in which Put writes it.
  const std::uint16_t received = static_cast<std::uint16_t>(frame[body] | (frame[body + 1] << 8));
  return Compute(frame.first(body)) == received;
}

}  // namespace quenvar
