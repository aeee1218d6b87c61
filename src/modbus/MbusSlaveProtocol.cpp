/*
 * Turns one request PDU into one reply PDU for a slave. Answer checks the buffers and dispatches
 * on the function code to one handler per function. Each handler checks lengths and counts before
 * it reads a field, then asks the MbusSlaveDevice, then writes either the normal reply or a
 * two-byte exception through ExceptionReply. Whether a broadcast is carried out at all is left to
 * the caller, through IsBroadcastFunction.
 */
#include "modbus/MbusSlaveProtocol.h"

#include <algorithm>
#include <array>
#include <string>

#include "modbus/MbusExceptionCode.h"
#include "modbus/MbusSlaveDevice.h"

namespace quenvar {

namespace {

// Big-endian, as on the wire: the bytes 0x12 0x34 give 0x1234.
unsigned GetWord(const std::uint8_t* at) { return (static_cast<unsigned>(at[0]) << 8) | at[1]; }

void PutWord(std::uint8_t* at, unsigned value) {
  at[0] = static_cast<std::uint8_t>(value >> 8);
  at[1] = static_cast<std::uint8_t>(value);
}

// Registers from `address` on, `count` of them, stay inside the 65536 addresses.
bool FitsAddressSpace(unsigned address, unsigned count) { return address + count <= 0x10000; }

// Record numbers run 0-9999 and a record may not reach past the last of them.
bool FitsFile(unsigned recordNumber, unsigned length) {
  // Record 9990 with length 10 ends at 10000 <= 10000 and passes. With length 11 it fails. Both
  // values come from 16-bit fields, so the sum cannot wrap.
  return recordNumber <= MbusSlaveProtocol::kMaxRecordNumber &&
         recordNumber + length <= MbusSlaveProtocol::kMaxRecordNumber + 1;
}

}  // namespace

bool MbusSlaveProtocol::IsBroadcastFunction(std::uint8_t function) {
  return function == kWriteCoil || function == kWriteRegisters;
}

// The high bit marks an exception: function 0x03 becomes 0x83.
std::size_t MbusSlaveProtocol::ExceptionReply(std::uint8_t function, std::uint8_t code, std::span<std::uint8_t> reply) {
  reply[0] = static_cast<std::uint8_t>(function | 0x80);
  reply[1] = code;
  return 2;
}

std::size_t MbusSlaveProtocol::Answer(std::span<const std::uint8_t> request, std::span<std::uint8_t> reply) {
  // The handlers write into reply without checking its size, so this one check guards them all. An
  // empty request gets length 0, and the caller sends nothing.
  if (request.empty() || reply.size() < kMaxPdu) return 0;
  // Nothing beyond the largest PDU is looked at: a longer request is malformed.
  const std::uint8_t function = request[0];
  if (request.size() > kMaxPdu) return ExceptionReply(function, MbusExceptionCode::IllegalDataValue, reply);
  switch (function) {
    case kReadHoldingRegisters:
    case kReadInputRegisters:
      return ReadRegisters(request, reply);
    case kWriteRegisters:
      return WriteRegisters(request, reply);
    case kWriteCoil:
      return WriteCoil(request, reply);
    case kReadFileRecord:
      return ReadFileRecord(request, reply);
    case kEncapsulatedTransport:
      return ReadDeviceIdentification(request, reply);
    default:
      return ExceptionReply(function, MbusExceptionCode::IllegalFunction, reply);
  }
}

std::size_t MbusSlaveProtocol::ReadRegisters(std::span<const std::uint8_t> request, std::span<std::uint8_t> reply) {
  const std::uint8_t function = request[0];
  // Function, address and count make exactly 5 bytes.
  if (request.size() != 5) return ExceptionReply(function, MbusExceptionCode::IllegalDataValue, reply);
  const unsigned address = GetWord(&request[1]);
  const unsigned count = GetWord(&request[3]);
  // 125 registers give 250 data bytes plus function and byte count, 252 in all, within kMaxPdu. 2
  // * count also fits the one-byte count field.
  if (count < 1 || count > kMaxReadRegisters) {
    return ExceptionReply(function, MbusExceptionCode::IllegalDataValue, reply);
  }
  // Address 0xFFF0 with count 0x11 would end at 0x10001 and is refused. Count 0x10 ends exactly at
  // 0x10000 and passes.
  if (!FitsAddressSpace(address, count)) return ExceptionReply(function, MbusExceptionCode::IllegalDataAddress, reply);
  std::array<std::uint16_t, kMaxReadRegisters> values{};
  const auto wanted = std::span(values).first(count);
  // Only holding and input reads reach this handler, so anything but holding means input.
  const std::uint8_t code = function == kReadHoldingRegisters
                                ? device_.ReadHoldingRegisters(static_cast<std::uint16_t>(address), wanted)
                                : device_.ReadInputRegisters(static_cast<std::uint16_t>(address), wanted);
  if (code != MbusExceptionCode::None) return ExceptionReply(function, code, reply);
  reply[0] = function;
  reply[1] = static_cast<std::uint8_t>(2 * count);
  for (unsigned i = 0; i < count; ++i) PutWord(&reply[2 + 2 * i], wanted[i]);
  return 2 + 2 * count;
}

std::size_t MbusSlaveProtocol::WriteRegisters(std::span<const std::uint8_t> request, std::span<std::uint8_t> reply) {
  const std::uint8_t function = request[0];
  // Six bytes are needed before the byte count at index 5 can be read.
  if (request.size() < 6) return ExceptionReply(function, MbusExceptionCode::IllegalDataValue, reply);
  const unsigned address = GetWord(&request[1]);
  const unsigned count = GetWord(&request[3]);
  const unsigned byteCount = request[5];
  // A count of 2 needs byteCount 4 and a request of 10 bytes. The cap of 123 keeps 6 + 246 within
  // kMaxPdu.
  if (count < 1 || count > kMaxWriteRegisters || byteCount != 2 * count || request.size() != 6 + byteCount) {
    return ExceptionReply(function, MbusExceptionCode::IllegalDataValue, reply);
  }
  if (!FitsAddressSpace(address, count)) return ExceptionReply(function, MbusExceptionCode::IllegalDataAddress, reply);
  std::array<std::uint16_t, kMaxWriteRegisters> values{};
  for (unsigned i = 0; i < count; ++i) values[i] = static_cast<std::uint16_t>(GetWord(&request[6 + 2 * i]));
  const std::uint8_t code =
      device_.WriteRegisters(static_cast<std::uint16_t>(address), std::span(values).first(count));
  if (code != MbusExceptionCode::None) return ExceptionReply(function, code, reply);
  reply[0] = function;
  // The normal reply echoes address and count, not the values.
  PutWord(&reply[1], address);
  PutWord(&reply[3], count);
  return 5;
}

std::size_t MbusSlaveProtocol::WriteCoil(std::span<const std::uint8_t> request, std::span<std::uint8_t> reply) {
  const std::uint8_t function = request[0];
  if (request.size() != 5) return ExceptionReply(function, MbusExceptionCode::IllegalDataValue, reply);
  const unsigned address = GetWord(&request[1]);
  const unsigned value = GetWord(&request[3]);
  // Only 0xFF00 (on) and 0x0000 (off) are coil values; anything else is a data-value exception.
  if (value != 0xFF00 && value != 0x0000) return ExceptionReply(function, MbusExceptionCode::IllegalDataValue, reply);
  const std::uint8_t code = device_.WriteCoil(static_cast<std::uint16_t>(address), value == 0xFF00);
  if (code != MbusExceptionCode::None) return ExceptionReply(function, code, reply);
  // The normal reply is the request's five bytes unchanged.
  std::copy_n(request.begin(), 5, reply.begin());
  return 5;
}

std::size_t MbusSlaveProtocol::ReadFileRecord(std::span<const std::uint8_t> request, std::span<std::uint8_t> reply) {
  const std::uint8_t function = request[0];
  if (request.size() < 2) return ExceptionReply(function, MbusExceptionCode::IllegalDataValue, reply);
  const unsigned byteCount = request[1];
  // A byte count of 7 to 245 in steps of 7 means 1 to 35 sub-requests of 7 bytes each.
  if (byteCount < kMinFileRecordByteCount || byteCount > kMaxFileRecordByteCount ||
      byteCount % kFileSubRequestLength != 0 || request.size() != 2 + byteCount) {
    return ExceptionReply(function, MbusExceptionCode::IllegalDataValue, reply);
  }
  const std::size_t subRequests = byteCount / kFileSubRequestLength;
  // Every sub-request is checked, and the whole reply sized, before the device is asked.
  std::size_t replyLength = 2;
  for (std::size_t i = 0; i < subRequests; ++i) {
    const std::uint8_t* sub = &request[2 + kFileSubRequestLength * i];
    // Each sub-request holds the reference type, then the file number (bytes 1-2), record number
    // (3-4) and record length (5-6).
    if (sub[0] != kFileRecordReferenceType || !FitsFile(GetWord(&sub[3]), GetWord(&sub[5]))) {
      return ExceptionReply(function, MbusExceptionCode::IllegalDataAddress, reply);
    }
    // Each sub-reply adds its length byte, its reference type and 2 bytes per register. One
    // sub-request of 125 registers gives 2 + 2 + 250 = 254 and is refused; 124 gives 252.
    replyLength += 2 + 2 * static_cast<std::size_t>(GetWord(&sub[5]));
    if (replyLength > kMaxPdu) return ExceptionReply(function, MbusExceptionCode::IllegalDataValue, reply);
  }
  std::size_t at = 2;
  // The loop above keeps each record length at 124 or less, so first(length) stays inside these
  // 126 entries.
  std::array<std::uint16_t, kMaxPdu / 2> values{};
  for (std::size_t i = 0; i < subRequests; ++i) {
    const std::uint8_t* sub = &request[2 + kFileSubRequestLength * i];
    const unsigned length = GetWord(&sub[5]);
    const auto record = std::span(values).first(length);
    const std::uint8_t code = device_.ReadFileRecord(static_cast<std::uint16_t>(GetWord(&sub[1])),
                                                     static_cast<std::uint16_t>(GetWord(&sub[3])), record);
    if (code != MbusExceptionCode::None) return ExceptionReply(function, code, reply);
    // The sub-reply length counts the reference type byte plus the data: 1 + 2 * length.
    reply[at] = static_cast<std::uint8_t>(1 + 2 * length);
    reply[at + 1] = kFileRecordReferenceType;
    for (unsigned r = 0; r < length; ++r) PutWord(&reply[at + 2 + 2 * r], record[r]);
    at += 2 + 2 * length;
  }
  reply[0] = function;
  // The byte count excludes the function code and the count byte itself.
  reply[1] = static_cast<std::uint8_t>(at - 2);
  return at;
}

std::size_t MbusSlaveProtocol::ReadDeviceIdentification(std::span<const std::uint8_t> request,
                                                       std::span<std::uint8_t> reply) {
  const std::uint8_t function = request[0];
  // An MEI type other than Read Device Identification is answered as an unknown function, not as a
  // bad value.
  if (request.size() < 2 || request[1] != kMeiReadDeviceId) {
    return ExceptionReply(function, MbusExceptionCode::IllegalFunction, reply);
  }
  if (request.size() != 4) return ExceptionReply(function, MbusExceptionCode::IllegalDataValue, reply);
  const int readCode = request[2];
  int objectId = request[3];
  // Read codes 1 to 3 all stream every basic object; only code 4 picks a single object.
  if (readCode < kReadDeviceIdBasic || readCode > kReadDeviceIdIndividual) {
    return ExceptionReply(function, MbusExceptionCode::IllegalDataValue, reply);
  }
  int last = kDeviceIdObjectCount - 1;
  if (readCode == kReadDeviceIdIndividual) {
    // Individual access to object 3 or above names an object the device lacks.
    if (objectId >= kDeviceIdObjectCount) {
      return ExceptionReply(function, MbusExceptionCode::IllegalDataAddress, reply);
    }
    last = objectId;
  } else if (objectId >= kDeviceIdObjectCount) {
    // A stream from an object the device lacks starts at the first one.
    objectId = 0;
  }
  reply[0] = function;
  reply[1] = kMeiReadDeviceId;
  reply[2] = static_cast<std::uint8_t>(readCode);
  reply[3] = kDeviceIdConformity;
  reply[4] = 0;  // nothing more follows
  reply[5] = 0;  // next object id
  // A stream from object 0 lists 3 objects, a stream from object 1 lists 2, and individual access
  // lists 1.
  reply[6] = static_cast<std::uint8_t>(last - objectId + 1);
  std::size_t at = 7;
  for (int id = objectId; id <= last; ++id) {
    std::string text = device_.IdentificationObject(id);
    // At least one zero byte stays after the text, so that a reader that stops at the first
    // zero never runs into the next object.
    text.resize(std::min(text.size(), kDeviceIdObjectLength - 1));
    reply[at] = static_cast<std::uint8_t>(id);
    reply[at + 1] = static_cast<std::uint8_t>(kDeviceIdObjectLength);
    // The zero fill before the copy pads every object to the full 32 bytes.
    std::fill_n(reply.begin() + static_cast<std::ptrdiff_t>(at + 2), kDeviceIdObjectLength, 0);
    std::copy(text.begin(), text.end(), reply.begin() + static_cast<std::ptrdiff_t>(at + 2));
    // Each object takes 34 bytes: a stream from object 0 ends at 7 + 3 * 34 = 109.
    at += 2 + kDeviceIdObjectLength;
  }
  return at;
}

}  // namespace quenvar
