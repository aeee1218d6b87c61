/*
 * Splits a device-identification object list into three texts, using each object's signed length
 * byte to find where the next object starts.
 */
#include "comm/DeviceIdentification.h"

namespace quenvar {
namespace {

std::string TextAt(std::span<const uint8_t> buffer, long start) {
  std::string text;
  if (start < 0) return text;
  for (std::size_t i = static_cast<std::size_t>(start); i < buffer.size() && buffer[i] != 0; ++i)
    text += static_cast<char>(buffer[i]);
  return text;
}

long SignedByte(std::span<const uint8_t> buffer, long index) {
  if (index < 0 || static_cast<std::size_t>(index) >= buffer.size()) return 0;
  return static_cast<int8_t>(buffer[static_cast<std::size_t>(index)]);
}

}  // namespace

DeviceIdentification DeviceIdentification::Parse(std::span<const uint8_t> objects) {
  DeviceIdentification id;
  // Each object: id byte, length byte (signed), text. Lengths place the next object.
  const long length0 = SignedByte(objects, 1);
  id.vendorName = TextAt(objects, 2);
  // With a vendor length of 5, the second length byte is at 8 and the product text starts at 9;
  // with a product length of 4, the revision text starts at 15.
  const long length1 = SignedByte(objects, length0 + 3);
  id.productCode = TextAt(objects, length0 + 4);
  id.revision = TextAt(objects, length0 + length1 + 6);
  return id;
}

}  // namespace quenvar
