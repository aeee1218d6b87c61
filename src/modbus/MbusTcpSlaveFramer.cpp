/*
 * Splits the byte stream of a Modbus TCP connection into requests and builds reply frames. Append
 * copies received bytes into a buffer sized for one largest frame. Next checks the header at the
 * buffer's start, either hands out or passes over one complete frame, and shifts the rest to the
 * front. Callers therefore alternate Append and Next until Next returns None. BuildFrame does not
 * touch the buffer.
 */
#include "modbus/MbusTcpSlaveFramer.h"

#include <algorithm>
#include <cstring>

namespace quenvar {

std::size_t MbusTcpSlaveFramer::Append(std::span<const std::uint8_t> bytes) {
  // Bytes beyond the free space stay with the caller, who passes them again after Next has made
  // room.
  const std::size_t taken = std::min(bytes.size(), Space());
  std::copy_n(bytes.begin(), taken, buffer_.begin() + static_cast<std::ptrdiff_t>(length_));
  length_ += taken;
  return taken;
}

MbusTcpSlaveFramer::Result MbusTcpSlaveFramer::Next(Request& request) {
  if (length_ < kHeaderLength) return Result::None;
  const unsigned protocol = (static_cast<unsigned>(buffer_[2]) << 8) | buffer_[3];
  // The length counts the unit and the PDU; a PDU has at least a function code.
  const std::size_t length = (static_cast<std::size_t>(buffer_[4]) << 8) | buffer_[5];
  // The stream is not advanced here, so the same header is found again on every later call.
  if (length < 2 || length > kMaxPdu + 1) return Result::Broken;
  // The length also counts the unit, the header's last byte. A length of 6 therefore gives a
  // 12-byte frame: 7 header bytes and a 5-byte PDU.
  const std::size_t frameLength = kHeaderLength - 1 + length;
  if (length_ < frameLength) return Result::None;
  Result result = Result::Skipped;
  if (protocol == 0) {
    request.transaction = static_cast<std::uint16_t>((buffer_[0] << 8) | buffer_[1]);
    request.unit = buffer_[6];
    request.pduLength = length - 1;
    std::copy_n(buffer_.begin() + kHeaderLength, request.pduLength, request.pdu.begin());
    result = Result::Frame;
  }
  // Skipped frames are removed here too, so any following frame starts at index 0.
  std::memmove(buffer_.data(), buffer_.data() + frameLength, length_ - frameLength);
  length_ -= frameLength;
  return result;
}

std::size_t MbusTcpSlaveFramer::BuildFrame(std::uint16_t transaction, std::uint8_t unit,
                                           std::span<const std::uint8_t> pdu, std::span<std::uint8_t> frame) {
  const std::size_t length = std::min(pdu.size(), kMaxPdu);
  frame[0] = static_cast<std::uint8_t>(transaction >> 8);
  frame[1] = static_cast<std::uint8_t>(transaction);
  frame[2] = 0;
  frame[3] = 0;
  frame[4] = static_cast<std::uint8_t>((length + 1) >> 8);
  frame[5] = static_cast<std::uint8_t>(length + 1);
  frame[6] = unit;
  std::copy_n(pdu.begin(), length, frame.begin() + kHeaderLength);
  return kHeaderLength + length;
}

}  // namespace quenvar
