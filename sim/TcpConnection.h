#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "Outbox.h"
#include "modbus/MbusTcpSlaveFramer.h"

namespace quenvar::sim {

class FaultPlan;
class RequestHandler;

// One accepted Modbus TCP connection: requests in, replies out in order, each after the
// delay the faults ask for.
class TcpConnection {
 public:
  // Requests are not read while this many replies wait, so that a client that never reads
  // cannot make the simulator hold more and more.
  static constexpr std::size_t kMaxPendingReplies = 16;

  // Takes ownership of the connected, non-blocking socket `fd`.
  TcpConnection(int fd, std::string peer, RequestHandler& handler, FaultPlan& faults);
  ~TcpConnection();
  TcpConnection(const TcpConnection&) = delete;
  TcpConnection& operator=(const TcpConnection&) = delete;

  int Fd() const { return fd_; }
  short PollEvents() const;
  std::optional<Outbox::Clock::time_point> NextWake(Outbox::Clock::time_point now) const { return outbox_.NextDue(now); }
  // Reads, answers and writes what poll reported and what has fallen due; false once the
  // connection is over.
  bool Service(short revents, Outbox::Clock::time_point now);
  // The log line of the connection: peer, requests and replies, why it ended.
  std::string Summary() const;

 private:
  bool ReadRequests(Outbox::Clock::time_point now);
  bool Finish(const char* reason);

  int fd_;
  std::string peer_;
  RequestHandler& handler_;
  FaultPlan& faults_;
  MbusTcpSlaveFramer framer_;
  Outbox outbox_;
  bool blocked_ = false;
  bool closing_ = false;  // the reply that ends the connection is queued
  std::uint64_t requests_ = 0;
  std::uint64_t replies_ = 0;
  std::uint64_t dropped_ = 0;
  std::uint64_t ignored_ = 0;
  std::string reason_ = "closed by the simulator";
};

}  // namespace quenvar::sim
