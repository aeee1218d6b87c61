#pragma once

#include "modbus/MbusFunctionCode.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace quenvar {

class MbusSlaveDevice;

// The slave half of the protocol, apart from the transports: parses a request PDU (function
// code and data) with every length field checked against what the function allows, asks the
// device, and builds the normal or exception reply PDU. Nothing a master sends can make it
// read or write outside the two buffers.
class MbusSlaveProtocol {
 public:
  // A PDU is at most 253 bytes: the function code and up to 252 data bytes.
  static constexpr std::size_t kMaxPdu = 253;
  static constexpr int kMaxReadRegisters = 125;
  static constexpr int kMaxWriteRegisters = 123;
  static constexpr int kMinFileRecordByteCount = 7;
  static constexpr int kMaxFileRecordByteCount = 245;
  static constexpr int kFileSubRequestLength = 7;
  static constexpr int kFileRecordReferenceType = 6;
  static constexpr int kMaxRecordNumber = 9999;
  static constexpr int kMeiReadDeviceId = 0x0E;
  static constexpr int kReadDeviceIdBasic = 1;
  static constexpr int kReadDeviceIdIndividual = 4;
  // Basic objects 0-2; stream and individual access.
  static constexpr int kDeviceIdObjectCount = 3;
  static constexpr int kDeviceIdConformity = 0x81;
  // Every object is sent padded with zero bytes to this length, so a reply from object 0
  // on always has the same length (108 bytes after the function code).
  static constexpr std::size_t kDeviceIdObjectLength = 32;

  static constexpr std::uint8_t kReadHoldingRegisters = MbusFunctionCode::ReadHoldingRegisters;
  static constexpr std::uint8_t kReadInputRegisters = MbusFunctionCode::ReadInputRegisters;
  static constexpr std::uint8_t kWriteCoil = MbusFunctionCode::WriteCoil;
  static constexpr std::uint8_t kWriteRegisters = MbusFunctionCode::WriteRegisters;
  static constexpr std::uint8_t kReadFileRecord = MbusFunctionCode::ReadFileRecord;
  static constexpr std::uint8_t kEncapsulatedTransport = MbusFunctionCode::EncapsulatedTransport;

  explicit MbusSlaveProtocol(MbusSlaveDevice& device) : device_(device) {}

  // Answers `request` into `reply`, which must hold kMaxPdu bytes; returns the reply length,
  // 0 only for an empty request.
  std::size_t Answer(std::span<const std::uint8_t> request, std::span<std::uint8_t> reply);

  // Whether a broadcast (unit 0) of this function is carried out: only writes are.
  static bool IsBroadcastFunction(std::uint8_t function);
  // Writes the exception reply for `function` into `reply` and returns its length (2).
  static std::size_t ExceptionReply(std::uint8_t function, std::uint8_t code, std::span<std::uint8_t> reply);

 private:
  std::size_t ReadRegisters(std::span<const std::uint8_t> request, std::span<std::uint8_t> reply);
  std::size_t WriteRegisters(std::span<const std::uint8_t> request, std::span<std::uint8_t> reply);
  std::size_t WriteCoil(std::span<const std::uint8_t> request, std::span<std::uint8_t> reply);
  std::size_t ReadFileRecord(std::span<const std::uint8_t> request, std::span<std::uint8_t> reply);
  std::size_t ReadDeviceIdentification(std::span<const std::uint8_t> request, std::span<std::uint8_t> reply);

  MbusSlaveDevice& device_;
};

}  // namespace quenvar
