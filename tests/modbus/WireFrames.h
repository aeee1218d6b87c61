/*
 * Builds the byte frames a test slave answers with: an RTU frame is unit, PDU and a table-driven
 * CRC; a TCP frame is an MBAP header, then the PDU; Concat joins frames into one stream.
 */
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace quenvar::test {

using Bytes = std::vector<std::uint8_t>;

// The Modbus CRC-16 by its lookup table, apart from the master's bitwise one.
inline std::uint16_t TableCrc16(const Bytes& bytes, std::size_t count) {
  // Built once, on first use; each entry is a byte value run through eight shift steps, folding in
  // the constant whenever a one bit drops out.
  static const std::array<std::uint16_t, 256> table = [] {
    std::array<std::uint16_t, 256> entries{};
    for (unsigned i = 0; i < 256; ++i) {
      unsigned value = i;
      for (int bit = 0; bit < 8; ++bit) value = (value & 1) ? (value >> 1) ^ 0xA001 : value >> 1;
      entries[i] = static_cast<std::uint16_t>(value);
    }
    return entries;
  }();
  // Only the first count bytes are covered, whatever the vector's size.
  std::uint16_t crc = 0xFFFF;
  for (std::size_t i = 0; i < count; ++i) crc = static_cast<std::uint16_t>((crc >> 8) ^ table[(crc ^ bytes[i]) & 0xFF]);
  return crc;
}

// unit, PDU, CRC low byte, CRC high byte.
inline Bytes RtuFrame(int unit, const Bytes& pdu) {
  Bytes frame{static_cast<std::uint8_t>(unit)};
  frame.insert(frame.end(), pdu.begin(), pdu.end());
  const std::uint16_t crc = TableCrc16(frame, frame.size());
  frame.push_back(static_cast<std::uint8_t>(crc));
  frame.push_back(static_cast<std::uint8_t>(crc >> 8));
  return frame;
}

// MBAP header (transaction, protocol 0, length, unit), then the PDU.
inline Bytes TcpFrame(int unit, const Bytes& pdu, std::uint16_t transaction = 0) {
  // The MBAP length counts the unit byte plus the PDU: a 5-byte PDU gives 6, sent high byte first.
  const std::size_t length = pdu.size() + 1;
  Bytes frame{static_cast<std::uint8_t>(transaction >> 8), static_cast<std::uint8_t>(transaction), 0, 0,
              static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length),
              static_cast<std::uint8_t>(unit)};
  frame.insert(frame.end(), pdu.begin(), pdu.end());
  return frame;
}

inline Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

}  // namespace quenvar::test
