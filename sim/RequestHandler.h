#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "modbus/MbusSlaveProtocol.h"

namespace quenvar::sim {

class FaultPlan;

// What happens to a request that reached an endpoint: answered, carried out without an
// answer (a broadcast), ignored (another unit's), or answered but the reply dropped on purpose.
class RequestHandler {
 public:
  enum class Outcome { Reply, Broadcast, OtherUnit, Dropped };

  RequestHandler(MbusSlaveDevice& device, int unit, FaultPlan& faults)
      : protocol_(device), unit_(unit), faults_(faults) {}

  // The reply PDU goes into `reply` (MbusSlaveProtocol::kMaxPdu bytes); `length` is set for
  // Reply.
  Outcome Handle(std::uint8_t unit, std::span<const std::uint8_t> pdu, std::span<std::uint8_t> reply,
                 std::size_t& length);

 private:
  MbusSlaveProtocol protocol_;
  int unit_;
  FaultPlan& faults_;
};

}  // namespace quenvar::sim
