/*
 * Sends Modbus RTU requests on a serial port and reads their replies. OpenSerial checks the RTU
 * settings and derives the inter-frame silence from the bit rate. SendReceiveFrame builds the
 * frame with its CRC in frame_, waits for a quiet line and writes it. It reads the reply as a
 * 5-byte header plus the rest, then checks CRC, unit and function.
 */
#include "modbus/MbusRtuMasterProtocol.h"

#include <algorithm>

#include "modbus/MbusResult.h"
#include "modbus/ModbusCrc.h"
#include "modbus/Timer.h"

namespace quenvar {

int MbusRtuMasterProtocol::SilenceIntervalMs(long bitRate) {
  if (bitRate <= 0) return 1;
  // Four 11-bit characters, rounded: 9600 bit/s gives 4.58 + 0.5, so 5 ms; 115200 gives 0, raised
  // to 1.
  const int silence = static_cast<int>(11000.0 / static_cast<double>(bitRate) * 4.0 + 0.5);
  return std::max(silence, 1);
}

std::uint16_t MbusRtuMasterProtocol::Crc16(std::span<const std::uint8_t> bytes) { return ModbusCrc::Compute(bytes); }

int MbusRtuMasterProtocol::OpenSerial(const std::string& portName, long bitRate, int dataBits, int stopBits,
                                      int parity) {
  if (bitRate <= 0 || dataBits != 8) return MbusResult::IllegalArgument;
  // Set before the base class opens the port.
  silenceMs_ = SilenceIntervalMs(bitRate);
  return MbusSerialMasterProtocol::OpenSerial(portName, bitRate, dataBits, stopBits, parity);
}

bool MbusRtuMasterProtocol::WaitForSilence() {
  const Timer deadline(timeoutMs_);
  std::uint8_t discarded = 0;
  for (;;) {
    // Each byte that arrives within one interval restarts the wait for silence.
    const int status = port_.Read(&discarded, 1, silenceMs_);
    // Quiet for one interval, or a failing port, which the write then reports.
    if (status != SerialPort::kSuccess) return true;
    if (deadline.IsExpired()) return false;
  }
}

int MbusRtuMasterProtocol::SendReceiveFrame(int unit, int function, std::span<const std::uint8_t> request,
                                            std::span<std::uint8_t> reply) {
  // Counted before sending, so failed sends and broadcasts count as requests.
  CountRequest();
  frame_[0] = static_cast<std::uint8_t>(unit);
  frame_[1] = static_cast<std::uint8_t>(function);
  std::copy(request.begin(), request.end(), frame_.begin() + 2);
  const std::size_t crcAt = 2 + request.size();
  const std::uint16_t crc = Crc16(std::span(frame_).first(crcAt));
  frame_[crcAt] = static_cast<std::uint8_t>(crc);
  // CRC low byte first; 4 request bytes give crcAt 6 and an 8-byte frame.
  frame_[crcAt + 1] = static_cast<std::uint8_t>(crc >> 8);

  // Stale input is dropped so it cannot be taken for this reply.
  port_.Purge();
  if (!WaitForSilence()) return MbusResult::SendTimeout;
  int status = port_.Write(frame_.data(), crcAt + 2, timeoutMs_);
  if (status == SerialPort::kSuccess && !port_.IsHandshakeMode()) status = port_.Drain();
  if (status == SerialPort::kTimeout) return MbusResult::SendTimeout;
  if (status != SerialPort::kSuccess) return MbusResult::IoError;
  // Broadcasts and replies without data end once sent, without counting a success.
  if (unit == 0 || reply.empty()) return MbusResult::Success;

  status = port_.Read(frame_.data(), kReplyHeaderLength, timeoutMs_);
  const bool isException = (frame_[1] & 0x80) != 0;
  if (status == SerialPort::kSuccess && !isException && reply.size() > 1) {
    // The header covers unit, function and 3 more bytes, so reply.size() - 1 remain: a 21-byte
    // reply gives 20 more, 25 in all.
    status = port_.Read(frame_.data() + kReplyHeaderLength, reply.size() - 1, timeoutMs_);
  }
  if (status == SerialPort::kTimeout) return MbusResult::ReplyTimeout;
  if (status != SerialPort::kSuccess) return MbusResult::IoError;

  const std::size_t frameLength = isException ? kReplyHeaderLength : reply.size() + 4;
  const std::uint16_t expectedCrc = Crc16(std::span(frame_).first(frameLength - 2));
  const std::uint16_t receivedCrc =
      static_cast<std::uint16_t>(frame_[frameLength - 2] | (frame_[frameLength - 1] << 8));
  if (receivedCrc != expectedCrc) return MbusResult::ChecksumError;
  if ((frame_[1] & 0x7F) != function || frame_[0] != unit) return MbusResult::InvalidFrame;
  // Exception code x gives ExceptionClass + x, as 162 for code 2.
  if (isException) return MbusResult::ExceptionClass + frame_[2];
  std::copy_n(frame_.begin() + 2, reply.size(), reply.begin());
  CountSuccess();
  return MbusResult::Success;
}

}  // namespace quenvar
