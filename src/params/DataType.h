#pragma once

#include <cstdint>

namespace quenvar {

// Data-type codes of parameter values.
namespace DataType {
inline constexpr int32_t Coil = 1;
inline constexpr int32_t Int16 = 2;
inline constexpr int32_t Int16Alt = 3;
inline constexpr int32_t Int32 = 4;
inline constexpr int32_t UInt16 = 5;
inline constexpr int32_t UInt16Alt = 6;
inline constexpr int32_t UInt32 = 7;
inline constexpr int32_t Float = 8;
inline constexpr int32_t DeviceText = 9;
inline constexpr int32_t NoValue = 10;
inline constexpr int32_t DateTime = 11;
inline constexpr int32_t TimeOfDay = 12;
inline constexpr int32_t SignedTime = 13;
}  // namespace DataType

// How the four payload bytes of a value are used.
enum class PayloadKind { None, Int16, UInt16, Int32, UInt32, Float };

PayloadKind PayloadKindOf(int32_t dataType);
// Holding registers a value of this type occupies in the filter (0 when it is never read).
int RegisterCountOf(int32_t dataType);
// True for the types written to the filter as holding registers.
bool IsRegisterWritable(int32_t dataType);

}  // namespace quenvar
