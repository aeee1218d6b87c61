/*
 * Maps data-type codes onto payload kinds, then derives register counts and writability from the
 * kind alone, so every code with the same kind is handled alike. Unknown codes fall to None.
 */
#include "params/DataType.h"

namespace quenvar {

PayloadKind PayloadKindOf(int32_t dataType) {
  switch (dataType) {
    case DataType::Int16:
    case DataType::Int16Alt:
      return PayloadKind::Int16;
    case DataType::UInt16:
    case DataType::UInt16Alt:
      return PayloadKind::UInt16;
    case DataType::Int32:
    case DataType::SignedTime:
      return PayloadKind::Int32;
    case DataType::UInt32:
    case DataType::DateTime:
    case DataType::TimeOfDay:
      return PayloadKind::UInt32;
    case DataType::Float:
      return PayloadKind::Float;
    default:
      return PayloadKind::None;
  }
}

int RegisterCountOf(int32_t dataType) {
  // DeviceText is tested first because its payload kind is None, yet it occupies 10 registers.
  // Float, for example, maps to the Float kind and so takes 2.
  if (dataType == DataType::DeviceText) return 10;
  switch (PayloadKindOf(dataType)) {
    case PayloadKind::Int16:
    case PayloadKind::UInt16:
      return 1;
    case PayloadKind::None:
      return 0;
    default:
      return 2;
  }
}

bool IsRegisterWritable(int32_t dataType) { return PayloadKindOf(dataType) != PayloadKind::None; }

}  // namespace quenvar
