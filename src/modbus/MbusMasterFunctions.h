#pragma once

#include "modbus/MbusFunctionCode.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>

namespace quenvar {

// The transport-independent half of the Modbus master: checks the arguments of each
// function, builds the request data, hands it to the transport's Exchange and checks and
// converts the reply. Every operation returns a result code (MbusResult); nothing throws.
// The object has no lock of its own: its user serialises all calls.
//
// References are 1-based register or coil numbers, sent as reference - 1. A 32-bit value
// occupies two registers, the lower reference holding the low 16 bits.
class MbusMasterFunctions {
 public:
  // Protocol limits.
  static constexpr int kMaxUnit = 255;
  static constexpr int kMaxReference = 65536;
  static constexpr int kMaxReadRegisters = 125;
  static constexpr int kMaxWriteRegisters = 100;
  static constexpr int kMaxWriteValueBytes = 260;
  // A PDU is at most 253 bytes: the function code and up to 252 data bytes.
  static constexpr int kMaxPduData = 252;
  static constexpr int kMinFileRecordByteCount = 7;
  static constexpr int kMaxFileRecordByteCount = 245;
  static constexpr int kMaxFileNumber = 65535;
  static constexpr int kMaxRecordNumber = 9999;
  static constexpr int kMaxRecordLength = 122;
  static constexpr int kFileRecordReferenceType = 6;
  static constexpr int kDeviceIdReplyLength = 108;
  static constexpr int kDeviceIdObjectsOffset = 6;
  static constexpr int kDeviceIdObjectsLength = kDeviceIdReplyLength - kDeviceIdObjectsOffset;
  static constexpr int kMeiReadDeviceId = 0x0E;
  static constexpr int kReadDeviceIdBasic = 1;

  static constexpr int kMaxRetryCount = 10;
  static constexpr int kMinTimeoutMs = 1;
  static constexpr int kMaxTimeoutMs = 100000;
  static constexpr int kDefaultTimeoutMs = 1000;

  // Function codes.
  static constexpr int kReadHoldingRegistersFunction = MbusFunctionCode::ReadHoldingRegisters;
  static constexpr int kReadInputRegistersFunction = MbusFunctionCode::ReadInputRegisters;
  static constexpr int kWriteCoilFunction = MbusFunctionCode::WriteCoil;
  static constexpr int kWriteRegistersFunction = MbusFunctionCode::WriteRegisters;
  static constexpr int kReadFileRecordFunction = MbusFunctionCode::ReadFileRecord;
  static constexpr int kEncapsulatedTransportFunction = MbusFunctionCode::EncapsulatedTransport;

  virtual ~MbusMasterFunctions() = default;
  MbusMasterFunctions(const MbusMasterFunctions&) = delete;
  MbusMasterFunctions& operator=(const MbusMasterFunctions&) = delete;

  virtual bool IsOpen() const = 0;
  virtual void Close() = 0;

  // One request and its reply. `request` is the data after the function code; `reply`
  // is sized to the exact data length of a normal reply and is filled completely on
  // success. Unit 0 is a broadcast: the result is 0 once the request is sent.
  virtual int Exchange(int unit, int function, std::span<const std::uint8_t> request,
                       std::span<std::uint8_t> reply) = 0;

  // Reads values.size() registers (function 3). unit 1-255, 1-125 registers.
  int ReadHoldingRegisters(int unit, int reference, std::span<std::uint16_t> values);
  // Read 32-bit values from 2 registers each (function 3, or 4 for input registers).
  int ReadHoldingLongs(int unit, int reference, std::span<std::int32_t> values);
  int ReadHoldingFloats(int unit, int reference, std::span<float> values);
  int ReadInputLongs(int unit, int reference, std::span<std::int32_t> values);

  // Write registers (function 16). unit 0-255, 1-100 registers, 32-bit values at most
  // 260 bytes in all.
  int WriteRegisters(int unit, int reference, std::span<const std::uint16_t> values);
  int WriteLongs(int unit, int reference, std::span<const std::int32_t> values);
  int WriteFloats(int unit, int reference, std::span<const float> values);

  // Writes one coil (function 5). unit 0-255.
  int WriteCoil(int unit, int reference, bool value);

  // Reads one file record (function 20) of `recordLength` registers; its 2 * recordLength
  // bytes are copied in wire order into the start of `data`, which must hold them.
  int ReadFileRecord(int unit, int byteCount, int fileNumber, int recordNumber,
                     int recordLength, std::span<std::uint8_t> data);

  // Reads the basic device identification (function 43, MEI 14) from `objectId` on. The
  // object list of the reply (id, length, value, ...) is copied into `objects`, as much
  // of it as fits; the rest of `objects` is zero.
  int ReadDeviceIdentification(int unit, int objectId, std::span<std::uint8_t> objects);

  // Settings; they can be changed only while closed.
  int SetRetryCount(int retryCount);
  int SetTimeout(int timeoutMs);
  int GetRetryCount() const { return retryCount_; }
  int GetTimeout() const { return timeoutMs_; }

  // Statistics: requests sent and good replies received.
  std::uint32_t RequestCount() const { return requestCount_; }
  std::uint32_t SuccessCount() const { return successCount_; }

  static const char* GetErrorText(int code);

  // Ends an exchange in progress after its current attempt, without retrying: for a
  // connection that has been given up. Safe to call from any thread.
  void StopRetrying() { stopRetrying_.store(true); }

 protected:
  MbusMasterFunctions() = default;

  // Whether an Exchange fits the protocol: unit 0-255, function 1-127, request and reply
  // data each at most kMaxPduData bytes.
  static bool FitsProtocol(int unit, int function, std::span<const std::uint8_t> request,
                           std::span<std::uint8_t> reply);

  void CountRequest() { ++requestCount_; }
  void CountSuccess() { ++successCount_; }

  bool RetriesStopped() const { return stopRetrying_.load(); }

  int retryCount_ = 0;
  int timeoutMs_ = kDefaultTimeoutMs;

 private:
  // Reads `count` registers into reply_; on success ReplyWord gives them.
  int ReadRegisters(int function, int unit, int reference, std::size_t count);
  std::uint16_t ReplyWord(std::size_t index) const;
  // Reads 2 * values.size() registers and joins each pair, low half first.
  int ReadPairs(int function, int unit, int reference, std::span<std::uint32_t> values);
  // Splits 32-bit values into register pairs, low half first, and writes them.
  int WritePairs(int unit, int reference, std::span<const std::uint32_t> values);

  std::atomic<bool> stopRetrying_{false};
  std::uint32_t requestCount_ = 0;
  std::uint32_t successCount_ = 0;
  // Request data is built here and reply data received here.
  std::array<std::uint8_t, kMaxPduData> request_{};
  std::array<std::uint8_t, kMaxPduData> reply_{};
};

}  // namespace quenvar
