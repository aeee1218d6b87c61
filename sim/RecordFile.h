#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace quenvar::sim {

// A Modbus file of registers holding bytes: register r carries bytes 2r (high byte) and
// 2r + 1 (low byte); past the bytes everything reads as zero.
class RecordFile {
 public:
  RecordFile() = default;
  explicit RecordFile(std::string bytes) : bytes_(std::move(bytes)) {}

  void Read(std::uint32_t recordNumber, std::span<std::uint16_t> registers) const;
  const std::string& Bytes() const { return bytes_; }

 private:
  std::uint8_t ByteAt(std::uint64_t index) const;

  std::string bytes_;
};

}  // namespace quenvar::sim
