/*
 * Implements the Modbus master's request building and reply checking on top of the transport's
 * Exchange. Each operation validates its arguments and writes the request data big-endian into
 * request_. It then calls Exchange with a reply span of exactly the normal reply length, checks
 * the echoed fields and decodes reply_. The 32-bit reads and writes go through templates that turn
 * register pairs into int32_t or float by copying the bits. Because request_ and reply_ are shared
 * members, calls must not overlap.
 */
#include "modbus/MbusMasterFunctions.h"

#include <algorithm>
#include <bit>

#include "modbus/MbusResult.h"

namespace quenvar {

namespace {

// `lowest` is 1 for reads, which need a reply, and 0 for writes, where unit 0 is a broadcast.
bool IsUnit(int unit, int lowest) { return unit >= lowest && unit <= MbusMasterFunctions::kMaxUnit; }

// 1-based: reference 1 goes out as address 0 and 65536 as 0xFFFF.
bool IsReference(int reference) {
  return reference >= 1 && reference <= MbusMasterFunctions::kMaxReference;
}

// Big-endian, as Modbus sends 16-bit fields: 0x1234 becomes 0x12, 0x34.
void PutWord(std::uint8_t* at, unsigned value) {
  at[0] = static_cast<std::uint8_t>(value >> 8);
  at[1] = static_cast<std::uint8_t>(value);
}

unsigned GetWord(const std::uint8_t* at) { return (static_cast<unsigned>(at[0]) << 8) | at[1]; }

// Largest number of 32-bit values one read or write can carry.
constexpr std::size_t kMaxReadPairs = MbusMasterFunctions::kMaxReadRegisters / 2;
// 125 / 2 = 62 pairs per read and 260 / 4 = 65 per write; a write of more than 50 pairs still
// fails in WriteRegisters, whose limit is 100 registers.
constexpr std::size_t kMaxWritePairs = MbusMasterFunctions::kMaxWriteValueBytes / 4;

// Reads register pairs through `readPairs` and hands them out as 32-bit values of type T;
// the destination is zero unless the read succeeds.
template <typename T, typename ReadPairsFn>
int ReadPairsAs(std::span<T> values, ReadPairsFn readPairs) {
  // Zeroed first, so the destination is zero on every failure, IllegalArgument included.
  std::fill(values.begin(), values.end(), T{});
  std::array<std::uint32_t, kMaxReadPairs> pairs{};
  if (values.size() > pairs.size()) return MbusResult::IllegalArgument;
  const auto read = std::span(pairs).first(values.size());
  const int result = readPairs(read);
  if (result != MbusResult::Success) return result;
  // bit_cast compiles only for a 4-byte T, such as the int32_t and float used below.
  std::transform(read.begin(), read.end(), values.begin(),
                 [](std::uint32_t bits) { return std::bit_cast<T>(bits); });
  return MbusResult::Success;
}

// Turns 32-bit values of type T into their bits and writes them through `writePairs`.
template <typename T, typename WritePairsFn>
int WritePairsOf(std::span<const T> values, WritePairsFn writePairs) {
  std::array<std::uint32_t, kMaxWritePairs> bits{};
  if (values.size() > bits.size()) return MbusResult::IllegalArgument;
  std::transform(values.begin(), values.end(), bits.begin(),
                 [](T value) { return std::bit_cast<std::uint32_t>(value); });
  // Only the first values.size() entries are passed, so an empty input reaches WriteRegisters as
  // zero registers and gives IllegalArgument.
  return writePairs(std::span<const std::uint32_t>(bits.data(), values.size()));
}

struct ErrorText {
  int code;
  const char* text;
};

// GetErrorText searches this table in order; a code without an entry, such as 165 for exception
// code 5, gets the fallback text.
constexpr ErrorText kErrorTexts[] = {
    {MbusResult::Success, "Operation was successful"},
    {MbusResult::IllegalArgument, "Illegal argument error"},
    {MbusResult::IllegalState, "Illegal state error"},
    {MbusResult::IoErrorClass, "I/O error class"},
    {MbusResult::IoError, "I/O error"},
    {MbusResult::OpenError, "Port or socket open error"},
    {MbusResult::PortAlreadyOpen, "Serial port already open"},
    {MbusResult::ConnectionError, "TCP/IP connection error"},
    {MbusResult::ConnectionClosed, "TCP/IP connection was closed by remote peer"},
    {MbusResult::SocketLibraryError, "Socket library error"},
    {MbusResult::PortAlreadyBound, "TCP Port alread bound"},
    {MbusResult::ListenFailed, "Listen failed"},
    {MbusResult::FileDescriptorsExceeded, "File descriptors exceeded"},
    {MbusResult::PortNoAccess, "No permission to access serial or TCP port"},
    {MbusResult::PortNotAvailable, "TCP Port not available"},
    {MbusResult::ProtocolErrorClass, "Fieldbus protocol error class"},
    {MbusResult::ChecksumError, "Checksum error"},
    {MbusResult::InvalidFrame, "Invalid frame error"},
    {MbusResult::InvalidReply, "Invalid reply error"},
    {MbusResult::ReplyTimeout, "Reply time-out"},
    {MbusResult::SendTimeout, "Send time-out"},
    {MbusResult::ExceptionClass, "Modbus exception response"},
    {MbusResult::IllegalFunction, "Illegal Function exception response"},
    {MbusResult::IllegalDataAddress, "Illegal Data Address exception response"},
    {MbusResult::IllegalDataValue, "Illegal Data Value exception response"},
    {MbusResult::SlaveDeviceFailure, "Slave Device Failure exception response"},
};

}  // namespace

const char* MbusMasterFunctions::GetErrorText(int code) {
  for (const ErrorText& entry : kErrorTexts) {
    if (entry.code == code) return entry.text;
  }
  return "Unknwon error";
}

bool MbusMasterFunctions::FitsProtocol(int unit, int function, std::span<const std::uint8_t> request,
                                       std::span<std::uint8_t> reply) {
  // Function codes stop at 127 because a reply with the high bit set is an exception reply.
  return unit >= 0 && unit <= kMaxUnit && function >= 1 && function <= 0x7F && request.size() <= kMaxPduData &&
         reply.size() <= kMaxPduData;
}

int MbusMasterFunctions::SetRetryCount(int retryCount) {
  // The range is checked before the state, so a bad value while open gives IllegalArgument rather
  // than IllegalState.
  if (retryCount < 0 || retryCount > kMaxRetryCount) return MbusResult::IllegalArgument;
  if (IsOpen()) return MbusResult::IllegalState;
  retryCount_ = retryCount;
  return MbusResult::Success;
}

int MbusMasterFunctions::SetTimeout(int timeoutMs) {
  if (timeoutMs < kMinTimeoutMs || timeoutMs > kMaxTimeoutMs) return MbusResult::IllegalArgument;
  if (IsOpen()) return MbusResult::IllegalState;
  timeoutMs_ = timeoutMs;
  return MbusResult::Success;
}

int MbusMasterFunctions::ReadRegisters(int function, int unit, int reference, std::size_t count) {
  if (!IsUnit(unit, 1) || !IsReference(reference) || count < 1 || count > kMaxReadRegisters) {
    return MbusResult::IllegalArgument;
  }
  // Request data: start address, then register count, 4 bytes.
  PutWord(&request_[0], static_cast<unsigned>(reference - 1));
  PutWord(&request_[2], static_cast<unsigned>(count));
  // Byte count plus two bytes per register: 10 registers give a 21-byte reply.
  const std::size_t replyLength = 1 + 2 * count;
  const int result = Exchange(unit, function, std::span(request_).first(4),
                              std::span(reply_).first(replyLength));
  if (result != MbusResult::Success) return result;
  // The slave's byte count must match; for 10 registers it is 20, and at most 250, so it fits the
  // byte.
  if (reply_[0] != 2 * count) return MbusResult::InvalidReply;
  return MbusResult::Success;
}

std::uint16_t MbusMasterFunctions::ReplyWord(std::size_t index) const {
  // Register `index` sits after the byte count: index 0 at reply_[1] and reply_[2]. Valid only
  // after a successful ReadRegisters.
  return static_cast<std::uint16_t>(GetWord(&reply_[1 + 2 * index]));
}

int MbusMasterFunctions::ReadHoldingRegisters(int unit, int reference, std::span<std::uint16_t> values) {
  // Zero on failure; an empty span reaches ReadRegisters as count 0 and fails there.
  std::fill(values.begin(), values.end(), 0);
  const int result = ReadRegisters(kReadHoldingRegistersFunction, unit, reference, values.size());
  if (result != MbusResult::Success) return result;
  for (std::size_t i = 0; i < values.size(); ++i) values[i] = ReplyWord(i);
  return MbusResult::Success;
}

int MbusMasterFunctions::ReadPairs(int function, int unit, int reference, std::span<std::uint32_t> values) {
  if (values.size() > kMaxReadPairs) return MbusResult::IllegalArgument;
  const int result = ReadRegisters(function, unit, reference, 2 * values.size());
  if (result != MbusResult::Success) return result;
  for (std::size_t i = 0; i < values.size(); ++i) {
    // Low register first: words 0x5678, 0x1234 give 0x12345678.
    values[i] = ReplyWord(2 * i) | (static_cast<std::uint32_t>(ReplyWord(2 * i + 1)) << 16);
  }
  return MbusResult::Success;
}

int MbusMasterFunctions::ReadHoldingLongs(int unit, int reference, std::span<std::int32_t> values) {
  // ReadPairsAs sizes and zeroes the buffer; the lambda only picks function 3 or 4.
  return ReadPairsAs(values, [&](std::span<std::uint32_t> pairs) {
    return ReadPairs(kReadHoldingRegistersFunction, unit, reference, pairs);
  });
}

int MbusMasterFunctions::ReadInputLongs(int unit, int reference, std::span<std::int32_t> values) {
  return ReadPairsAs(values, [&](std::span<std::uint32_t> pairs) {
    return ReadPairs(kReadInputRegistersFunction, unit, reference, pairs);
  });
}

int MbusMasterFunctions::ReadHoldingFloats(int unit, int reference, std::span<float> values) {
  return ReadPairsAs(values, [&](std::span<std::uint32_t> pairs) {
    return ReadPairs(kReadHoldingRegistersFunction, unit, reference, pairs);
  });
}

int MbusMasterFunctions::WriteRegisters(int unit, int reference, std::span<const std::uint16_t> values) {
  const std::size_t count = values.size();
  // Unit 0 is allowed here; Exchange treats it as a broadcast.
  if (!IsUnit(unit, 0) || !IsReference(reference) || count < 1 || count > kMaxWriteRegisters) {
    return MbusResult::IllegalArgument;
  }
  const unsigned address = static_cast<unsigned>(reference - 1);
  PutWord(&request_[0], address);
  PutWord(&request_[2], static_cast<unsigned>(count));
  // Request data: address, count, byte count and the values; 3 registers give 5 + 6 = 11 bytes,
  // and 100 give 205, within kMaxPduData.
  request_[4] = static_cast<std::uint8_t>(2 * count);
  for (std::size_t i = 0; i < count; ++i) PutWord(&request_[5 + 2 * i], values[i]);
  const int result = Exchange(unit, kWriteRegistersFunction, std::span(request_).first(5 + 2 * count),
                              std::span(reply_).first(4));
  if (result != MbusResult::Success) return result;
  // A broadcast has no reply to compare.
  if (unit == 0) return MbusResult::Success;
  // A normal reply echoes the start address and register count.
  if (GetWord(&reply_[0]) != address || GetWord(&reply_[2]) != count) return MbusResult::InvalidReply;
  return MbusResult::Success;
}

int MbusMasterFunctions::WritePairs(int unit, int reference, std::span<const std::uint32_t> values) {
  if (values.size() > kMaxWritePairs) return MbusResult::IllegalArgument;
  std::array<std::uint16_t, 2 * kMaxWritePairs> words{};
  for (std::size_t i = 0; i < values.size(); ++i) {
    // Low half first: 0x12345678 becomes 0x5678 at `reference` and 0x1234 at the next.
    words[2 * i] = static_cast<std::uint16_t>(values[i]);
    words[2 * i + 1] = static_cast<std::uint16_t>(values[i] >> 16);
  }
  return WriteRegisters(unit, reference, std::span(words).first(2 * values.size()));
}

int MbusMasterFunctions::WriteLongs(int unit, int reference, std::span<const std::int32_t> values) {
  return WritePairsOf(values, [&](std::span<const std::uint32_t> bits) {
    return WritePairs(unit, reference, bits);
  });
}

int MbusMasterFunctions::WriteFloats(int unit, int reference, std::span<const float> values) {
  return WritePairsOf(values, [&](std::span<const std::uint32_t> bits) {
    return WritePairs(unit, reference, bits);
  });
}

int MbusMasterFunctions::WriteCoil(int unit, int reference, bool value) {
  if (!IsUnit(unit, 0) || !IsReference(reference)) return MbusResult::IllegalArgument;
  const unsigned address = static_cast<unsigned>(reference - 1);
  PutWord(&request_[0], address);
  // Modbus encodes on as 0xFF00 and off as 0x0000.
  PutWord(&request_[2], value ? 0xFF00u : 0x0000u);
  const int result = Exchange(unit, kWriteCoilFunction, std::span(request_).first(4),
                              std::span(reply_).first(4));
  if (result != MbusResult::Success) return result;
  if (unit == 0) return MbusResult::Success;
  if (GetWord(&reply_[0]) != address) return MbusResult::InvalidReply;
  // Some slaves echo a set coil as 0x0001 instead of 0xFF00.
  const unsigned echoed = GetWord(&reply_[2]);
  const bool fits = value ? (echoed == 0xFF00u || echoed == 0x0001u) : echoed == 0x0000u;
  return fits ? MbusResult::Success : MbusResult::InvalidReply;
}

int MbusMasterFunctions::ReadFileRecord(int unit, int byteCount, int fileNumber, int recordNumber,
                                        int recordLength, std::span<std::uint8_t> data) {
  // Cleared before validation, so `data` is zero on every failure.
  std::fill(data.begin(), data.end(), 0);
  // byteCount is checked only for range and sent as given; `data` must hold 2 * recordLength
  // bytes.
  if (!IsUnit(unit, 1) || byteCount < kMinFileRecordByteCount || byteCount > kMaxFileRecordByteCount ||
      fileNumber < 0 || fileNumber > kMaxFileNumber || recordNumber < 0 || recordNumber > kMaxRecordNumber ||
      recordLength < 0 || recordLength > kMaxRecordLength ||
      data.size() < 2 * static_cast<std::size_t>(recordLength)) {
    return MbusResult::IllegalArgument;
  }
  request_[0] = static_cast<std::uint8_t>(byteCount);
  // Request data: byte count, reference type 6, file number, record number, record length, 8 bytes
  // in all.
  request_[1] = kFileRecordReferenceType;
  PutWord(&request_[2], static_cast<unsigned>(fileNumber));
  PutWord(&request_[4], static_cast<unsigned>(recordNumber));
  PutWord(&request_[6], static_cast<unsigned>(recordLength));
  const std::size_t dataLength = 2 * static_cast<std::size_t>(recordLength);
  // The reply holds response length, sub-response length and reference type before the data. So
  // recordLength 10 gives 20 data bytes and a 23-byte reply, with reply_[0] = 22 and reply_[1] =
  // 21.
  const int result = Exchange(unit, kReadFileRecordFunction, std::span(request_).first(8),
                              std::span(reply_).first(dataLength + 3));
  if (result != MbusResult::Success) return result;
  // Response length, sub-response length and reference type must describe this record.
  if (reply_[0] != static_cast<std::uint8_t>(dataLength + 2) || reply_[1] != dataLength + 1 ||
      reply_[2] != kFileRecordReferenceType) {
    return MbusResult::InvalidReply;
  }
  // Register bytes stay in wire order, high byte first; bytes of `data` past 2 * recordLength keep
  // the zero from above.
  std::copy_n(reply_.begin() + 3, dataLength, data.begin());
  return MbusResult::Success;
}

int MbusMasterFunctions::ReadDeviceIdentification(int unit, int objectId, std::span<std::uint8_t> objects) {
  std::fill(objects.begin(), objects.end(), 0);
  if (!IsUnit(unit, 1) || objectId < 0 || objectId > 255) return MbusResult::IllegalArgument;
  // Request: MEI type 0x0E, read code 1 for the basic category, then the first object id.
  request_[0] = kMeiReadDeviceId;
  request_[1] = kReadDeviceIdBasic;
  request_[2] = static_cast<std::uint8_t>(objectId);
  const int result = Exchange(unit, kEncapsulatedTransportFunction, std::span(request_).first(3),
                              std::span(reply_).first(kDeviceIdReplyLength));
  if (result != MbusResult::Success) return result;
  if (reply_[0] != kMeiReadDeviceId) return MbusResult::InvalidReply;
  // The object list starts at byte 6, leaving 102 bytes; a smaller `objects` gets a prefix, a
  // larger one keeps zeros past 102.
  const std::size_t length = std::min<std::size_t>(objects.size(), kDeviceIdObjectsLength);
  std::copy_n(reply_.begin() + kDeviceIdObjectsOffset, length, objects.begin());
  return MbusResult::Success;
}

}  // namespace quenvar
