#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <ostream>
#include <string>

#include "FaultPlan.h"
#include "RequestHandler.h"
#include "RtuLine.h"
#include "TcpConnection.h"

namespace quenvar::sim {

// Serves one device on a TCP port and on a pseudo-terminal, all from one thread: a poll over
// the listening socket, every connection and the line, with a time-out for the next reply
// that falls due. Several TCP clients are served at once. One log line per connection when
// it ends, and one for the line when the server stops.
class SimServer {
 public:
  static constexpr std::size_t kMaxConnections = 64;

  SimServer(MbusSlaveDevice& device, int unit, const FaultPlan::Settings& faults, std::ostream& log);
  ~SimServer();
  SimServer(const SimServer&) = delete;
  SimServer& operator=(const SimServer&) = delete;

  // Listens on `host` (a dotted IPv4 address or "localhost") and `port` (0: any free one).
  bool ListenTcp(const std::string& host, std::uint16_t port, std::string* error);
  // "HOST:PORT" as bound.
  std::string TcpEndpoint() const;
  bool OpenRtu(const std::string& linkPath, std::string* error);
  // The terminal end of the pseudo-terminal; empty without one.
  std::string RtuPath() const { return rtu_ ? rtu_->Path() : std::string(); }

  // Serves until `stopFd` becomes readable, then closes every connection.
  void Run(int stopFd);

 private:
  void Accept();
  void CloseAll();

  FaultPlan faults_;
  RequestHandler handler_;
  std::ostream& log_;
  int listener_ = -1;
  std::string host_;
  std::uint16_t port_ = 0;
  std::list<std::unique_ptr<TcpConnection>> connections_;
  std::unique_ptr<RtuLine> rtu_;
};

}  // namespace quenvar::sim
