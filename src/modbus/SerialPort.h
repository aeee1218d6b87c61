#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "modbus/SerialLineSettings.h"

namespace quenvar {

// A serial port over a POSIX terminal device with blocking, time-limited reads and writes.
// The port is held exclusively: an advisory lock on the device (which binds root too) and
// the terminal's exclusive mode keep other programs out while it is open. The line settings
// found on opening are put back on closing.
class SerialPort {
 public:
  // Status codes.
  static constexpr int kSuccess = 0;
  static constexpr int kSettingsRefused = 4353;
  static constexpr int kSystemCallFailed = 4354;
  static constexpr int kPortNotFound = 4355;
  static constexpr int kAccessDenied = 4356;
  static constexpr int kPortNotOpen = 4357;
  static constexpr int kTimeout = 4358;
  static constexpr int kPortInUse = 4359;
  static constexpr int kNotAllowedInHandshakeMode = 4360;

  static constexpr int kParityNone = 0;
  static constexpr int kParityOdd = 1;
  static constexpr int kParityEven = 2;

  static constexpr int kFlowControlNone = 0;
  static constexpr int kFlowControlHardware = 1;

  SerialPort() = default;
  ~SerialPort();
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  // The device a port name stands for: "ttyUSB0" is "/dev/ttyUSB0", a name with a "/" is
  // taken as it stands.
  static std::string DevicePath(const std::string& name);

  // Opens the port (closing it first if open) at 9600 bit/s, 8 data bits, no parity, one
  // stop bit, no flow control, DTR on and RTS off.
  int Open(const std::string& name);
  int Configure(std::uint32_t bitRate, int dataBits, int stopBits, int parity, int flowControl);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }
  bool IsHandshakeMode() const { return flowControl_ == kFlowControlHardware; }
  std::uint32_t BitRate() const { return bitRate_; }

  // Drops everything received and not yet sent.
  int Purge();
  // Reads exactly `count` bytes; kTimeout when fewer arrive within `timeoutMs`.
  int Read(std::uint8_t* data, std::size_t count, int timeoutMs);
  // Writes all `count` bytes; kTimeout when the driver does not take them within `timeoutMs`.
  int Write(const std::uint8_t* data, std::size_t count, int timeoutMs);
  // Waits until the driver has sent everything written.
  int Drain();

 private:
  int fd_ = -1;
  std::uint32_t bitRate_ = 0;
  int flowControl_ = kFlowControlNone;
  SerialLineSettings saved_;
};

}  // namespace quenvar
