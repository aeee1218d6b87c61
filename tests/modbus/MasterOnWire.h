/*
 * Pairs a Modbus master of the chosen transport with the slave-side endpoint the test drives, so
 * one test body can run over RTU and TCP. The constructor builds the endpoint, sets timeout and
 * retry count on the master and only then opens it there, keeping the open result for the test to
 * assert. Master(), Link() and Frame() dispatch on the stored transport.
 */
#pragma once

#include <memory>
#include <string>

#include "LoopbackServer.h"
#include "PseudoTerminal.h"
#include "WireFrames.h"
#include "modbus/MbusRtuMasterProtocol.h"
#include "modbus/MbusTcpMasterProtocol.h"

namespace quenvar::test {

enum class Transport { Rtu, Tcp };

inline std::string TransportName(Transport transport) { return transport == Transport::Rtu ? "Rtu" : "Tcp"; }

// A master of either transport, opened on a line whose slave end the test plays: RTU on a
// pseudo-terminal, TCP on a loopback connection.
class MasterOnWire {
 public:
  static constexpr long kBitRate = 115200;

  // Timeout and retry count are set before opening because an open master refuses both setters
  // with IllegalState, as the TCP master shows in the function tests.
  explicit MasterOnWire(Transport transport, int timeoutMs = 300, int retryCount = 0) : transport_(transport) {
    if (transport == Transport::Rtu) {
      terminal_ = std::make_unique<PseudoTerminal>();
      rtu_ = std::make_unique<MbusRtuMasterProtocol>();
      rtu_->SetTimeout(timeoutMs);
      rtu_->SetRetryCount(retryCount);
      openResult_ = rtu_->OpenSerial(terminal_->SlavePath(), kBitRate);
    } else {
      server_ = std::make_unique<LoopbackServer>();
      tcp_ = std::make_unique<MbusTcpMasterProtocol>();
      tcp_->SetTimeout(timeoutMs);
      tcp_->SetRetryCount(retryCount);
      openResult_ = tcp_->OpenTcp(server_->Host());
    }
  }

  int OpenResult() const { return openResult_; }
  MbusMasterFunctions& Master() {
    // Only the pointers of the chosen transport are non-null; the static_cast gives both branches
    // of the conditional a common reference type.
    return transport_ == Transport::Rtu ? static_cast<MbusMasterFunctions&>(*rtu_) : *tcp_;
  }
  SlaveLink& Link() { return transport_ == Transport::Rtu ? static_cast<SlaveLink&>(*terminal_) : *server_; }

  // A frame of this transport around `pdu`.
  Bytes Frame(int unit, const Bytes& pdu) const {
    return transport_ == Transport::Rtu ? RtuFrame(unit, pdu) : TcpFrame(unit, pdu);
  }

 private:
  Transport transport_;
  std::unique_ptr<PseudoTerminal> terminal_;
  std::unique_ptr<LoopbackServer> server_;
  std::unique_ptr<MbusRtuMasterProtocol> rtu_;
  std::unique_ptr<MbusTcpMasterProtocol> tcp_;
  int openResult_ = -1;
};

}  // namespace quenvar::test
