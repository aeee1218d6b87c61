#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace quenvar {

// Cuts the byte stream a slave receives on a serial line into RTU request frames. A frame
// whose function code tells its length is complete as soon as that many bytes are there;
// any other frame ends when the line falls quiet. A frame with a bad CRC, or more bytes than
// a frame can hold, throws away everything up to the next quiet line, where a new frame
// starts. The buffer never grows beyond one frame.
class MbusRtuSlaveFramer {
 public:
  // Unit, PDU of at most 253 bytes, CRC.
  static constexpr std::size_t kMaxFrame = 256;
  static constexpr std::size_t kMinFrame = 4;

  enum class Result {
    None,     // no complete frame (yet)
    Frame,    // a frame with a good CRC
    Dropped,  // bytes thrown away: bad CRC, too short or too long
  };

  struct Request {
    std::uint8_t unit = 0;
    std::array<std::uint8_t, kMaxFrame> pdu{};
    std::size_t pduLength = 0;

    std::span<const std::uint8_t> Pdu() const { return std::span(pdu).first(pduLength); }
  };

  // Takes received bytes.
  void Append(std::span<const std::uint8_t> bytes);
  // The next complete frame, if the buffer holds one.
  Result Next(Request& request);
  // The line has been quiet for the silence interval: what is buffered is a frame as it stands.
  Result LineQuiet(Request& request);
  // Whether bytes are waiting for the line to fall quiet.
  bool IsPending() const { return length_ > 0 || discarding_; }

  // The length of the frame that starts with `bytes`, from its function code; 0 while that
  // cannot be told (too few bytes, or a function without a known layout).
  static std::size_t ExpectedLength(std::span<const std::uint8_t> bytes);
  // unit, PDU and CRC into `frame` (kMaxFrame bytes); returns the frame length.
  static std::size_t BuildFrame(std::uint8_t unit, std::span<const std::uint8_t> pdu, std::span<std::uint8_t> frame);

 private:
  Result TakeFrame(std::size_t length, Request& request);
  void Discard();

  std::array<std::uint8_t, kMaxFrame> buffer_{};
  std::size_t length_ = 0;
  bool discarding_ = false;
};

}  // namespace quenvar
