#pragma once

#include <netinet/in.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "modbus/MbusMasterFunctions.h"

namespace quenvar {

// Modbus TCP: each PDU travels behind the 7-byte MBAP header (transaction id, protocol id,
// length, unit) over a non-blocking socket whose every wait is bounded by the time-out. A
// failed attempt is retried on a fresh connection.
class MbusTcpMasterProtocol : public MbusMasterFunctions {
 public:
  static constexpr std::uint16_t kDefaultPort = 502;
  static constexpr std::size_t kHeaderLength = 7;
  // Header, function code and the first data byte: enough to tell what follows.
  static constexpr std::size_t kReplyPrefixLength = kHeaderLength + 2;
  static constexpr std::size_t kMaxFrameLength = kHeaderLength + 1 + kMaxPduData;
  static constexpr int kSocketBufferSize = 268;

  MbusTcpMasterProtocol() = default;
  ~MbusTcpMasterProtocol() override;

  // `host` is a dotted IPv4 address or a name, optionally followed by ":PORT" (default
  // 502). Already open: 2; malformed port: 1; no such host or no connection within the
  // time-out: 68.
  int OpenTcp(const std::string& host);
  // The host text as it was given to OpenTcp.
  const std::string& GetHost() const { return host_; }
  std::uint16_t GetPort() const { return port_; }

  bool IsOpen() const override { return socket_ >= 0; }
  void Close() override;
  // Not open: 2. After an attempt that ended in an invalid frame, an invalid reply or a
  // reply time-out the connection is made anew and, while retries remain, tried again.
  int Exchange(int unit, int function, std::span<const std::uint8_t> request,
               std::span<std::uint8_t> reply) override;

 protected:
  // One attempt, with the arguments of Exchange.
  virtual int SendReceiveFrame(int unit, int function, std::span<const std::uint8_t> request,
                               std::span<std::uint8_t> reply);

 private:
  int Connect();
  void CloseSocket();
  // Drops bytes left over from earlier replies; 69 when the peer has closed.
  int DiscardStaleInput();
  int SendFrame(std::size_t length);
  int ReceiveReply(int unit, int function, std::span<std::uint8_t> reply);

  int socket_ = -1;
  std::uint16_t port_ = kDefaultPort;
  sockaddr_in peer_{};
  std::string host_;
  std::array<std::uint8_t, kMaxFrameLength> frame_{};
};

}  // namespace quenvar
