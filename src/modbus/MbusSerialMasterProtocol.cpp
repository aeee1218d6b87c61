/*
 * Opens and configures the serial port that a serial master talks through, and wraps each single
 * attempt of the derived framing (SendReceiveFrame) in a retry loop. OpenSerial has to succeed
 * before Exchange does anything. Close and the destructor both close the port.
 */
#include "modbus/MbusSerialMasterProtocol.h"

#include <limits>

#include "modbus/MbusResult.h"

namespace quenvar {

MbusSerialMasterProtocol::~MbusSerialMasterProtocol() { port_.Close(); }

bool MbusSerialMasterProtocol::IsOpen() const { return port_.IsOpen(); }

void MbusSerialMasterProtocol::Close() { port_.Close(); }

int MbusSerialMasterProtocol::OpenSerial(const std::string& portName, long bitRate) {
  return OpenSerial(portName, bitRate, 8, 1, SerialPort::kParityNone);
}

int MbusSerialMasterProtocol::OpenSerial(const std::string& portName, long bitRate, int dataBits,
                                         int stopBits, int parity) {
  if (IsOpen()) return MbusResult::IllegalState;
  if (dataBits != 7 && dataBits != 8) return MbusResult::IllegalArgument;
  // bitRate is a long, so anything above the uint32 range is refused here to keep the cast passed
  // to Configure lossless.
  if (bitRate <= 0 || bitRate > std::numeric_limits<std::uint32_t>::max()) return MbusResult::IllegalArgument;
  const int opened = port_.Open(portName);
  switch (opened) {
    case SerialPort::kSuccess:
      break;
    case SerialPort::kPortInUse:
      return MbusResult::PortAlreadyOpen;
    case SerialPort::kAccessDenied:
      return MbusResult::PortNoAccess;
    default:
      return MbusResult::OpenError;
  }
  if (port_.Configure(static_cast<std::uint32_t>(bitRate), dataBits, stopBits, parity,
                      SerialPort::kFlowControlNone) != SerialPort::kSuccess) {
    // A port left open with settings it refused would only fail later, less clearly.
    port_.Close();
    return MbusResult::IllegalArgument;
  }
  return MbusResult::Success;
}

int MbusSerialMasterProtocol::Exchange(int unit, int function, std::span<const std::uint8_t> request,
                                       std::span<std::uint8_t> reply) {
  if (!IsOpen()) return MbusResult::IllegalState;
  if (!FitsProtocol(unit, function, request, reply)) return MbusResult::IllegalArgument;
  int result = MbusResult::Success;
  // With retryCount_ 2 the loop allows attempts 0, 1 and 2. Any result other than the three
  // listed, success included, leaves the loop at once. RetriesStopped can also end it early, and
  // then the last error is returned.
  for (int attempt = 0; attempt <= retryCount_; ++attempt) {
    result = SendReceiveFrame(unit, function, request, reply);
    if ((result != MbusResult::ChecksumError && result != MbusResult::InvalidFrame &&
         result != MbusResult::ReplyTimeout) ||
        RetriesStopped()) {
      break;
    }
  }
  return result;
}

}  // namespace quenvar
