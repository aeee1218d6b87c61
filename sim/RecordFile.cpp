/*
 * Reads registers from a byte string, two big-endian bytes per register, with bytes past the end
 * reading as zero.
 */
#include "RecordFile.h"

namespace quenvar::sim {

std::uint8_t RecordFile::ByteAt(std::uint64_t index) const {
  return index < bytes_.size() ? static_cast<std::uint8_t>(bytes_[index]) : 0;
}

void RecordFile::Read(std::uint32_t recordNumber, std::span<std::uint16_t> registers) const {
  for (std::size_t i = 0; i < registers.size(); ++i) {
    // Example: record 3, register index 1 reads bytes 8 and 9.
    const std::uint64_t at = 2 * (static_cast<std::uint64_t>(recordNumber) + i);
    registers[i] = static_cast<std::uint16_t>((ByteAt(at) << 8) | ByteAt(at + 1));
  }
}

}  // namespace quenvar::sim
