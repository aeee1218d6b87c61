#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace quenvar {

// Cuts the byte stream of one Modbus TCP connection into requests: the 7-byte MBAP header
// (transaction id, protocol id, length, unit) and the PDU that the length announces. The
// buffer holds at most one frame; the caller reads no more than Space() bytes at a time.
class MbusTcpSlaveFramer {
 public:
  static constexpr std::size_t kHeaderLength = 7;
  static constexpr std::size_t kMaxPdu = 253;
  static constexpr std::size_t kMaxFrame = kHeaderLength + kMaxPdu;

  enum class Result {
    None,     // no complete frame (yet)
    Frame,    // a request
    Skipped,  // a frame of another protocol than Modbus (protocol id not 0), passed over
    Broken,   // a length that no frame can have: the stream cannot be followed any further
  };

  struct Request {
    std::uint16_t transaction = 0;
    std::uint8_t unit = 0;
    std::array<std::uint8_t, kMaxPdu> pdu{};
    std::size_t pduLength = 0;

    std::span<const std::uint8_t> Pdu() const { return std::span(pdu).first(pduLength); }
  };

  std::size_t Space() const { return buffer_.size() - length_; }
  // Takes up to Space() received bytes; returns how many were taken.
  std::size_t Append(std::span<const std::uint8_t> bytes);
  Result Next(Request& request);

  // Header and PDU of a reply into `frame` (kMaxFrame bytes); returns the frame length.
  static std::size_t BuildFrame(std::uint16_t transaction, std::uint8_t unit, std::span<const std::uint8_t> pdu,
                                std::span<std::uint8_t> frame);

 private:
  std::array<std::uint8_t, kMaxFrame> buffer_{};
  std::size_t length_ = 0;
};

}  // namespace quenvar
