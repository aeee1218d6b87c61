#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "modbus/MbusSerialMasterProtocol.h"

namespace quenvar {

// Modbus RTU: frames of unit, function code, data and CRC-16, separated by silence on the
// line. A reply is read in two calls, its first 5 bytes and then the rest, whose length
// follows from the request.
class MbusRtuMasterProtocol : public MbusSerialMasterProtocol {
 public:
  // Largest frame: unit, function code, data, CRC.
  static constexpr std::size_t kMaxFrameLength = 1 + 1 + kMaxPduData + 2;
  // An exception reply, and the first part of every reply.
  static constexpr std::size_t kReplyHeaderLength = 5;

  MbusRtuMasterProtocol() = default;

  using MbusSerialMasterProtocol::OpenSerial;
  // RTU needs 8 data bits; other values give 1 without touching the port.
  int OpenSerial(const std::string& portName, long bitRate, int dataBits, int stopBits,
                 int parity) override;

  // The silence between frames for the bit rate: four characters of 11 bits, at least 1 ms.
  static int SilenceIntervalMs(long bitRate);
  // The Modbus CRC-16 of ModbusCrc, kept here for the callers that frame by hand.
  static std::uint16_t Crc16(std::span<const std::uint8_t> bytes);

  int GetSilenceInterval() const { return silenceMs_; }

 protected:
  int SendReceiveFrame(int unit, int function, std::span<const std::uint8_t> request,
                       std::span<std::uint8_t> reply) override;

 private:
  // Discards what arrives until the line has been quiet for one silence interval; false
  // when it never is within the time-out.
  bool WaitForSilence();

  int silenceMs_ = 1;
  std::array<std::uint8_t, kMaxFrameLength> frame_{};
};

}  // namespace quenvar
