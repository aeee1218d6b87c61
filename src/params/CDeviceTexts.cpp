/*
 * Holds the two device texts in function-local statics behind one shared mutex. Any thread can
 * store or read them, and each getter returns a copy taken under the lock.
 */
#include "params/CDeviceTexts.h"

#include <mutex>

namespace quenvar {
namespace {

std::mutex& Mutex() {
  static std::mutex mutex;
  return mutex;
}
std::string& Text80() {
  static std::string text;
  return text;
}
std::string& Text100() {
  static std::string text;
  return text;
}

}  // namespace

void CDeviceTexts::Store(uint32_t reference, const std::string& text) {
  std::lock_guard lock(Mutex());
  if (reference == 80)
    Text80() = text;
  else if (reference == 100)
    Text100() = text;
}

std::string CDeviceTexts::DeviceText80() {
  std::lock_guard lock(Mutex());
  return Text80();
}

std::string CDeviceTexts::DeviceText100() {
  std::lock_guard lock(Mutex());
  return Text100();
}

void CDeviceTexts::Clear() {
  std::lock_guard lock(Mutex());
  Text80().clear();
  Text100().clear();
}

// Example: registers 0x4142 and 0x4300 give "ABC". A zero byte ends the text even in the middle of
// a register, and ten registers without a zero give 20 characters.
std::string CDeviceTexts::FromRegisters(const uint16_t registers[kRegisterCount]) {
  std::string text;
  for (int i = 0; i < kRegisterCount; ++i) {
    const char high = static_cast<char>(registers[i] >> 8);
    const char low = static_cast<char>(registers[i] & 0xFF);
    if (high == '\0') break;
    text += high;
    if (low == '\0') break;
    text += low;
  }
  return text;
}

}  // namespace quenvar
