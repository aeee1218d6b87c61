#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "modbus/MbusMasterFunctions.h"
#include "modbus/SerialPort.h"

namespace quenvar {

// A Modbus master on a serial line: owns the port, opens it and repeats failed attempts.
// The framing of one attempt is the derived protocol's.
class MbusSerialMasterProtocol : public MbusMasterFunctions {
 public:
  ~MbusSerialMasterProtocol() override;

  bool IsOpen() const override;
  void Close() override;
  // Not open: 2. Repeats an attempt that ended in a checksum error, an invalid frame or a
  // reply time-out, at most retryCount + 1 attempts in all.
  int Exchange(int unit, int function, std::span<const std::uint8_t> request,
               std::span<std::uint8_t> reply) override;

  // 8 data bits, 1 stop bit, no parity.
  int OpenSerial(const std::string& portName, long bitRate);
  // portName as for SerialPort::DevicePath; stopBits 1 or 2; parity 0 none, 1 odd, 2 even.
  virtual int OpenSerial(const std::string& portName, long bitRate, int dataBits, int stopBits,
                         int parity);

 protected:
  MbusSerialMasterProtocol() = default;

  // One attempt, with the arguments of Exchange.
  virtual int SendReceiveFrame(int unit, int function, std::span<const std::uint8_t> request,
                               std::span<std::uint8_t> reply) = 0;

  SerialPort port_;
};

}  // namespace quenvar
