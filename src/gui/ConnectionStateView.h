#pragma once

#include <cstdint>

namespace quenvar {

// A view of the parameters document that follows the connection state (0 disconnected,
// 1 connected, 2 connection failed, 3 disconnect in progress).
class ConnectionStateView {
 public:
  virtual ~ConnectionStateView() = default;
  virtual void OnConnectionState(int32_t state) = 0;
};

}  // namespace quenvar
