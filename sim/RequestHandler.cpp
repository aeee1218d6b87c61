/*
 * Routes one request PDU by unit address. Broadcasts are carried out without a reply, other units
 * are ignored, and this unit gets an answer that the fault plan may still discard.
 */
#include "RequestHandler.h"

#include "FaultPlan.h"

namespace quenvar::sim {

RequestHandler::Outcome RequestHandler::Handle(std::uint8_t unit, std::span<const std::uint8_t> pdu,
                                               std::span<std::uint8_t> reply, std::size_t& length) {
  length = 0;
  if (pdu.empty()) return Outcome::OtherUnit;
  if (unit == 0) {
    // Writes to everybody are carried out; nobody answers them.
    if (MbusSlaveProtocol::IsBroadcastFunction(pdu[0])) protocol_.Answer(pdu, reply);
    return Outcome::Broadcast;
  }
  if (unit != unit_) return Outcome::OtherUnit;
  length = protocol_.Answer(pdu, reply);
  // The request has already been carried out and the reply built before it is thrown away.
  if (faults_.DropReply()) return Outcome::Dropped;
  return Outcome::Reply;
}

}  // namespace quenvar::sim
