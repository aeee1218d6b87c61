/*
 * Splits the byte stream a Modbus RTU slave receives into request frames. Append collects bytes,
 * and Next takes a frame once ExpectedLength can tell its size from the function code. LineQuiet,
 * called when the line falls silent, takes whatever remains. A damaged or oversized frame sets
 * discarding_, which drops input until the next LineQuiet.
 */
#include "modbus/MbusRtuSlaveFramer.h"

#include <algorithm>
#include <cstring>

#include "modbus/ModbusCrc.h"

namespace quenvar {

std::size_t MbusRtuSlaveFramer::ExpectedLength(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 2) return 0;
  // Length with a byte count at `at`: fixed part, count, CRC.
  const auto counted = [&](std::size_t at, std::size_t fixed) -> std::size_t {
    return bytes.size() > at ? fixed + bytes[at] : 0;
  };
  switch (bytes[1]) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
      // Address and quantity or value, 2 bytes each, plus unit, function and CRC: 8.
      return 8;
    case 7:
    case 11:
    case 12:
    case 17:
      return 4;
    case 15:
    case 16:
      // Byte count at index 6 after address and quantity: function 16 with 4 data bytes gives 13.
      return counted(6, 9);
    case 20:
    case 21:
      return counted(2, 5);
    case 22:
      return 10;
    case 23:
      return counted(10, 13);
    case 24:
      return 6;
    case 43:
      // Read device identification: MEI type, read code, object id.
      if (bytes.size() < 3) return 0;
      // Only MEI type 0x0E has a known length; other types, like unknown functions, give 0 and
      // wait for LineQuiet.
      return bytes[2] == 0x0E ? 7 : 0;
    default:
      return 0;
  }
}

std::size_t MbusRtuSlaveFramer::BuildFrame(std::uint8_t unit, std::span<const std::uint8_t> pdu,
                                           std::span<std::uint8_t> frame) {
  // The PDU is cut to fit kMaxFrame with unit and CRC; `frame` must hold length + 3 bytes.
  const std::size_t length = std::min(pdu.size(), kMaxFrame - 3);
  frame[0] = unit;
  std::copy_n(pdu.begin(), length, frame.begin() + 1);
  ModbusCrc::Put(frame.first(1 + length), &frame[1 + length]);
  return length + 3;
}

void MbusRtuSlaveFramer::Append(std::span<const std::uint8_t> bytes) {
  if (discarding_) return;
  // All buffered bytes are dropped too, not only the new ones.
  if (bytes.size() > kMaxFrame - length_) {
    // More than any frame: wait for the line to fall quiet and start afresh.
    Discard();
    return;
  }
  std::copy(bytes.begin(), bytes.end(), buffer_.begin() + static_cast<std::ptrdiff_t>(length_));
  length_ += bytes.size();
}

void MbusRtuSlaveFramer::Discard() {
  length_ = 0;
  discarding_ = true;
}

MbusRtuSlaveFramer::Result MbusRtuSlaveFramer::TakeFrame(std::size_t length, Request& request) {
  const auto frame = std::span(buffer_).first(length);
  if (length < kMinFrame || !ModbusCrc::Check(frame)) {
    // Where the next frame starts is unknown after a damaged one.
    Discard();
    return Result::Dropped;
  }
  request.unit = frame[0];
  request.pduLength = length - 3;
  std::copy_n(frame.begin() + 1, request.pduLength, request.pdu.begin());
  // Bytes after the frame move to the front, ready for Next.
  std::memmove(buffer_.data(), buffer_.data() + length, length_ - length);
  length_ -= length;
  return Result::Frame;
}

MbusRtuSlaveFramer::Result MbusRtuSlaveFramer::Next(Request& request) {
  if (discarding_) return Result::None;
  const std::size_t expected = ExpectedLength(std::span(buffer_).first(length_));
  if (expected == 0 || expected > length_) {
    // A counted length beyond kMaxFrame can never fit the buffer.
    if (expected > kMaxFrame) {
      Discard();
      return Result::Dropped;
    }
    return Result::None;
  }
  return TakeFrame(expected, request);
}

MbusRtuSlaveFramer::Result MbusRtuSlaveFramer::LineQuiet(Request& request) {
  if (discarding_) {
    discarding_ = false;
    length_ = 0;
    return Result::None;
  }
  if (length_ == 0) return Result::None;
  // All buffered bytes are taken as one frame; TakeFrame's Discard on a bad one is undone below.
  const Result result = TakeFrame(length_, request);
  // A quiet line ends every frame, good or bad.
  discarding_ = false;
  length_ = 0;
  return result;
}

}  // namespace quenvar
