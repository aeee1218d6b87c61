#pragma once

#include "params/DataType.h"

#include <array>
#include <cstdint>

namespace quenvar {

// A typed value of 8 bytes: the data-type code and four payload bytes (little-endian; a 16-bit
// type uses the first two). Element of every measured series and of the typed register reads.
struct PARAMVALUE {
  int32_t dataType = DataType::Float;
  uint8_t bits[4] = {0, 0, 0, 0};

  // Types without payload are left unchanged by the setters and give 0 from the getters.
  void SetDouble(double d);
  void SetInt64(int64_t n);
  void SetInt32(int32_t n);
  double GetDouble() const;
  int32_t GetInt32() const;
  int64_t GetInt64() const;

  // The payload as 32 bits, the unused high half of a 16-bit type and all bits of a type
  // without payload reading as zero.
  uint32_t GetPayloadBits() const;
  // Sets the four payload bytes from 32 bits as they stand (a 16-bit type keeps the low half).
  void SetPayloadBits(uint32_t bits32);

  // The registers of the value in the filter: a 16-bit type in one, a 32-bit type or float
  // in two with the low half first. Returns the number of registers (0 for other types).
  int ToRegisters(uint16_t registers[2]) const;
  void FromRegisters(const uint16_t* registers, int count);

  // The stored form: dataType then the four payload bytes, little-endian.
  std::array<uint8_t, 8> ToBytes() const;
  static PARAMVALUE FromBytes(const uint8_t bytes[8]);

  bool operator==(const PARAMVALUE& other) const;

 private:
  uint32_t Raw() const;
  void SetRaw(uint32_t raw);
};

static_assert(sizeof(PARAMVALUE) == 8, "PARAMVALUE is stored as 8 bytes");

}  // namespace quenvar
