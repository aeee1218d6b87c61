#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <thread>

#include "WireFrames.h"

namespace quenvar::test {

// The slave's end of a line to the master under test.
class SlaveLink {
 public:
  virtual ~SlaveLink() = default;

  // Up to `capacity` bytes of what has arrived, waiting at most `timeoutMs` for the first;
  // 0 when nothing came.
  virtual std::size_t ReadSome(std::uint8_t* data, std::size_t capacity, int timeoutMs) = 0;
  virtual void Write(const Bytes& bytes) = 0;
  // Ends the current connection, where the line has connections.
  virtual void CloseConnection() {}

  // Exactly `count` bytes, or what arrived of them within `timeoutMs`.
  Bytes ReadExact(std::size_t count, int timeoutMs) {
    Bytes bytes(count);
    std::size_t have = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (have < count) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      have += ReadSome(bytes.data() + have, count - have, static_cast<int>(left.count()));
    }
    bytes.resize(have);
    return bytes;
  }

  // Everything that arrives within `waitMs` (the master should have sent nothing).
  Bytes Drain(int waitMs) {
    Bytes bytes;
    std::uint8_t chunk[512];
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    while (std::chrono::steady_clock::now() < deadline) {
      const std::size_t got = ReadSome(chunk, sizeof chunk, 10);
      bytes.insert(bytes.end(), chunk, chunk + got);
    }
    return bytes;
  }
};

}  // namespace quenvar::test
