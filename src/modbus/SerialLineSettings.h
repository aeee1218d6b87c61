#pragma once

#include <array>
#include <cstdint>

namespace quenvar {

// The line settings of a terminal device, held as the kernel's termios2 so that any bit
// rate the driver supports can be set, not only the standard ones. The kernel header that
// defines termios2 conflicts with <termios.h>, so only SerialLineSettings.cpp includes it.
class SerialLineSettings {
 public:
  bool Read(int fd);
  bool Write(int fd) const;

  // Binary transfer: no character processing, no echo, no signals, no software flow
  // control, receiver on, modem status lines ignored.
  void MakeRaw();
  // Both directions at `bitRate` bit/s; false for 0.
  bool SetBitRate(std::uint32_t bitRate);
  std::uint32_t BitRate() const;
  // 7 or 8.
  bool SetDataBits(int dataBits);
  // 1 or 2.
  bool SetStopBits(int stopBits);
  // 0 none, 1 odd, 2 even; with parity the received parity is checked.
  bool SetParity(int parity);
  void SetHardwareHandshake(bool on);

 private:
  alignas(8) std::array<unsigned char, 64> bytes_{};
};

}  // namespace quenvar
