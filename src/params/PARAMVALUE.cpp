/*
 * Stores a typed value as a data-type code plus four payload bytes, kept low byte first. Every
 * getter and setter switches on PayloadKindOf(dataType), so the same bytes read differently for
 * each type, and most setters do nothing for the None kind. Conversions from double saturate
 * instead of overflowing. The fixed byte order makes the archive and register forms independent of
 * the host.
 */
#include "params/PARAMVALUE.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace quenvar {
namespace {

// Truncation toward zero that never leaves the target range: out-of-range values saturate and
// NaN gives 0, where a plain cast would be undefined.
template <typename Int>
Int TruncateSaturating(double d) {
  if (std::isnan(d)) return 0;
  // For int64 the maximum rounds up to 2^63 as a double, so the >= test below also catches values
  // that would not fit. For int32, −3e9 gives INT32_MIN.
  if (d <= static_cast<double>(std::numeric_limits<Int>::min()))
    return std::numeric_limits<Int>::min();
  if (d >= static_cast<double>(std::numeric_limits<Int>::max()))
    return std::numeric_limits<Int>::max();
  return static_cast<Int>(d);
}

float ToFloat(uint32_t raw) {
  float f;
  // memcpy reinterprets the bits without breaking aliasing rules.
  std::memcpy(&f, &raw, sizeof f);
  return f;
}

uint32_t FromFloat(float f) {
  uint32_t raw;
  std::memcpy(&raw, &f, sizeof raw);
  return raw;
}

}  // namespace

uint32_t PARAMVALUE::Raw() const {
  return static_cast<uint32_t>(bits[0]) | static_cast<uint32_t>(bits[1]) << 8 |
         static_cast<uint32_t>(bits[2]) << 16 | static_cast<uint32_t>(bits[3]) << 24;
}

void PARAMVALUE::SetRaw(uint32_t raw) {
  bits[0] = static_cast<uint8_t>(raw);
  bits[1] = static_cast<uint8_t>(raw >> 8);
  bits[2] = static_cast<uint8_t>(raw >> 16);
  bits[3] = static_cast<uint8_t>(raw >> 24);
}

void PARAMVALUE::SetDouble(double d) {
  switch (PayloadKindOf(dataType)) {
    case PayloadKind::Int16:
    case PayloadKind::UInt16:
    case PayloadKind::Int32:
      // The 16-bit kinds pass through int32, and SetInt64 then keeps the low 16 bits: 70000.9
      // becomes 70000 (0x11170), stored as 0x1170, which is 4464.
      SetInt32(TruncateSaturating<int32_t>(d));
      break;
    case PayloadKind::UInt32:
      // UInt32 goes through int64 so values up to 4294967295 survive; −1.0 wraps to 0xFFFFFFFF.
      SetRaw(static_cast<uint32_t>(TruncateSaturating<int64_t>(d)));
      break;
    case PayloadKind::Float:
      // Finite values beyond float range become a signed infinity explicitly, because converting
      // them to float directly is undefined.
      SetRaw(FromFloat(std::fabs(d) > std::numeric_limits<float>::max() && !std::isinf(d)
                           ? std::copysign(std::numeric_limits<float>::infinity(), d)
                           : static_cast<float>(d)));
      break;
    case PayloadKind::None:
      break;
  }
}

void PARAMVALUE::SetInt64(int64_t n) {
  switch (PayloadKindOf(dataType)) {
    case PayloadKind::Int16:
    case PayloadKind::UInt16:
      // Only bytes 0 and 1 are written; bytes 2 and 3 keep their old content, which the 16-bit
      // getters mask off.
      bits[0] = static_cast<uint8_t>(n);
      bits[1] = static_cast<uint8_t>(static_cast<uint64_t>(n) >> 8);
      break;
    case PayloadKind::Int32:
    case PayloadKind::UInt32:
      SetRaw(static_cast<uint32_t>(n));
      break;
    case PayloadKind::Float:
      SetRaw(FromFloat(static_cast<float>(n)));
      break;
    case PayloadKind::None:
      break;
  }
}

void PARAMVALUE::SetInt32(int32_t n) { SetInt64(n); }

double PARAMVALUE::GetDouble() const {
  const uint32_t raw = Raw();
  switch (PayloadKindOf(dataType)) {
    // Only the low two bytes are read: 0xFFFF gives −1 as Int16 and 65535 as UInt16.
    case PayloadKind::Int16: return static_cast<int16_t>(raw & 0xFFFF);
    case PayloadKind::UInt16: return static_cast<uint16_t>(raw & 0xFFFF);
    case PayloadKind::Int32: return static_cast<int32_t>(raw);
    case PayloadKind::UInt32: return raw;
    case PayloadKind::Float: return ToFloat(raw);
    case PayloadKind::None: return 0.0;
  }
  return 0.0;
}

int32_t PARAMVALUE::GetInt32() const {
  // A Float payload truncates toward zero, so 3.9 gives 3 and −3.9 gives −3, and NaN gives 0.
  if (PayloadKindOf(dataType) == PayloadKind::Float) return TruncateSaturating<int32_t>(ToFloat(Raw()));
  // Every integer type widens to 64 bits without loss; its low 32 bits are the value.
  return static_cast<int32_t>(static_cast<uint32_t>(GetInt64()));
}

int64_t PARAMVALUE::GetInt64() const {
  const uint32_t raw = Raw();
  switch (PayloadKindOf(dataType)) {
    case PayloadKind::Int16: return static_cast<int16_t>(raw & 0xFFFF);
    case PayloadKind::UInt16: return static_cast<uint16_t>(raw & 0xFFFF);
    case PayloadKind::Int32: return static_cast<int32_t>(raw);
    case PayloadKind::UInt32: return raw;
    case PayloadKind::Float: return TruncateSaturating<int64_t>(ToFloat(raw));
    case PayloadKind::None: return 0;
  }
  return 0;
}

uint32_t PARAMVALUE::GetPayloadBits() const {
  switch (PayloadKindOf(dataType)) {
    case PayloadKind::Int16:
    case PayloadKind::UInt16: return Raw() & 0xFFFF;
    // The None kind reports no payload bits, while the setter below still stores all four bytes
    // for it.
    case PayloadKind::None: return 0;
    default: return Raw();
  }
}

void PARAMVALUE::SetPayloadBits(uint32_t bits32) {
  switch (PayloadKindOf(dataType)) {
    case PayloadKind::Int16:
    case PayloadKind::UInt16: SetRaw(bits32 & 0xFFFF); break;
    default: SetRaw(bits32); break;
  }
}

int PARAMVALUE::ToRegisters(uint16_t registers[2]) const {
  const uint32_t raw = Raw();
  switch (PayloadKindOf(dataType)) {
    case PayloadKind::Int16:
    case PayloadKind::UInt16:
      // Registers hold the low word first: a raw value of 0x12345678 gives registers[0] = 0x5678
      // and registers[1] = 0x1234.
      registers[0] = static_cast<uint16_t>(raw);
      return 1;
    case PayloadKind::None:
      return 0;
    default:
      registers[0] = static_cast<uint16_t>(raw);
      registers[1] = static_cast<uint16_t>(raw >> 16);
      return 2;
  }
}

void PARAMVALUE::FromRegisters(const uint16_t* registers, int count) {
  switch (PayloadKindOf(dataType)) {
    case PayloadKind::Int16:
    case PayloadKind::UInt16:
      // With too few registers the value is left unchanged.
      if (count >= 1) SetRaw(registers[0]);
      break;
    case PayloadKind::None:
      break;
    default:
      if (count >= 2) SetRaw(static_cast<uint32_t>(registers[0]) | static_cast<uint32_t>(registers[1]) << 16);
      break;
  }
}

std::array<uint8_t, 8> PARAMVALUE::ToBytes() const {
  // The code is converted to unsigned first, so shifting out the bytes of a negative code stays
  // well defined.
  const uint32_t type = static_cast<uint32_t>(dataType);
  return {static_cast<uint8_t>(type), static_cast<uint8_t>(type >> 8),
          static_cast<uint8_t>(type >> 16), static_cast<uint8_t>(type >> 24),
          bits[0], bits[1], bits[2], bits[3]};
}

PARAMVALUE PARAMVALUE::FromBytes(const uint8_t b[8]) {
  PARAMVALUE v;
  v.dataType = static_cast<int32_t>(static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                                    static_cast<uint32_t>(b[2]) << 16 |
                                    static_cast<uint32_t>(b[3]) << 24);
  std::memcpy(v.bits, b + 4, 4);
  return v;
}

bool PARAMVALUE::operator==(const PARAMVALUE& other) const {
  // Equality covers all four bytes, including the two that a 16-bit kind never reads.
  return dataType == other.dataType && std::memcmp(bits, other.bits, 4) == 0;
}

}  // namespace quenvar
