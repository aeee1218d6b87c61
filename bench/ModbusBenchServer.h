#pragma once

// A minimal Modbus slave for the throughput benchmark: it answers "read holding
// registers" (every register holds its own address) and refuses everything else with
// exception 1. TCP on a port (one thread per connection) or RTU on a new pseudo-terminal.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <span>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "modbus/MbusRtuMasterProtocol.h"

namespace quenvar::bench {

class ModbusBenchServer {
 public:
  ModbusBenchServer() = default;
  ~ModbusBenchServer() { Stop(); }
  ModbusBenchServer(const ModbusBenchServer&) = delete;
  ModbusBenchServer& operator=(const ModbusBenchServer&) = delete;

  // Listens on `address`:`port` (0: any free port); false when that fails.
  bool StartTcp(const std::string& address, int port) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in bound{};
    bound.sin_family = AF_INET;
    bound.sin_port = htons(static_cast<std::uint16_t>(port));
    socklen_t length = sizeof bound;
    if (::inet_pton(AF_INET, address.c_str(), &bound.sin_addr) != 1 ||
        ::bind(listener_, reinterpret_cast<sockaddr*>(&bound), sizeof bound) != 0 || ::listen(listener_, 16) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&bound), &length) != 0) {
      return false;
    }
    port_ = ntohs(bound.sin_port);
    mainThread_ = std::thread([this] { AcceptLoop(); });
    return true;
  }

  // Opens a pseudo-terminal and serves RTU on it; its terminal end is DevicePath().
  bool StartRtu() {
    terminal_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    char name[128];
    if (terminal_ < 0 || ::grantpt(terminal_) != 0 || ::unlockpt(terminal_) != 0 ||
        ::ptsname_r(terminal_, name, sizeof name) != 0) {
      return false;
    }
    devicePath_ = name;
    mainThread_ = std::thread([this] { RtuLoop(); });
    return true;
  }

  int Port() const { return port_; }
  const std::string& DevicePath() const { return devicePath_; }

  void Stop() {
    stopping_ = true;
    // No connection is accepted after the main thread has ended.
    if (mainThread_.joinable()) mainThread_.join();
    for (std::thread& thread : connectionThreads_) thread.join();
    connectionThreads_.clear();
    if (listener_ >= 0) ::close(listener_);
    if (terminal_ >= 0) ::close(terminal_);
    listener_ = terminal_ = -1;
  }

 private:
  // The reply PDU to a request PDU.
  static std::vector<std::uint8_t> Answer(const std::uint8_t* pdu, std::size_t length) {
    if (length == 5 && pdu[0] == 3) {
      const unsigned address = (pdu[1] << 8) | pdu[2];
      const unsigned count = (pdu[3] << 8) | pdu[4];
      if (count >= 1 && count <= 125) {
        std::vector<std::uint8_t> reply{3, static_cast<std::uint8_t>(2 * count)};
        for (unsigned i = 0; i < count; ++i) {
          reply.push_back(static_cast<std::uint8_t>((address + i) >> 8));
          reply.push_back(static_cast<std::uint8_t>(address + i));
        }
        return reply;
      }
    }
    return {static_cast<std::uint8_t>(length > 0 ? pdu[0] | 0x80 : 0x80), 1};
  }

  // Waits until `fd` is readable, giving up when the server stops.
  bool AwaitInput(int fd) {
    while (!stopping_) {
      pollfd entry{fd, POLLIN, 0};
      const int ready = ::poll(&entry, 1, 100);
      if (ready > 0) return true;
      if (ready < 0 && errno != EINTR) return false;
    }
    return false;
  }

  bool ReadExactly(int fd, std::uint8_t* data, std::size_t count) {
    std::size_t have = 0;
    while (have < count) {
      const ssize_t got = ::read(fd, data + have, count - have);
      if (got > 0) {
        have += static_cast<std::size_t>(got);
      } else if (got == 0 || (errno != EAGAIN && errno != EINTR) || !AwaitInput(fd)) {
        return false;
      }
    }
    return true;
  }

  void AcceptLoop() {
    while (AwaitInput(listener_)) {
      const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (connection < 0) continue;
      const int on = 1;
      ::setsockopt(connection, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
      connectionThreads_.emplace_back([this, connection] { ServeTcp(connection); });
    }
  }

  void ServeTcp(int connection) {
    std::uint8_t frame[7 + 256];
    while (AwaitInput(connection) && ReadExactly(connection, frame, 7)) {
      const std::size_t length = (frame[4] << 8) | frame[5];
      if (length < 2 || length > 254 || !ReadExactly(connection, frame + 7, length - 1)) break;
      const std::vector<std::uint8_t> pdu = Answer(frame + 7, length - 1);
      std::vector<std::uint8_t> reply(frame, frame + 7);
      reply[4] = static_cast<std::uint8_t>((pdu.size() + 1) >> 8);
      reply[5] = static_cast<std::uint8_t>(pdu.size() + 1);
      reply.insert(reply.end(), pdu.begin(), pdu.end());
      if (::send(connection, reply.data(), reply.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(reply.size())) break;
    }
    ::close(connection);
  }

  // RTU requests of "read holding registers" are 8 bytes; anything else is answered by
  // what its first 8 bytes allow.
  void RtuLoop() {
    std::uint8_t frame[8];
    while (AwaitInput(terminal_)) {
      if (!ReadExactly(terminal_, frame, sizeof frame)) {
        if (errno == EIO) std::this_thread::sleep_for(std::chrono::milliseconds(10));  // no one on the line yet
        continue;
      }
      if (MbusRtuMasterProtocol::Crc16(std::span(frame).first(6)) != (frame[6] | (frame[7] << 8))) continue;
      std::vector<std::uint8_t> reply{frame[0]};
      const std::vector<std::uint8_t> pdu = Answer(frame + 1, 5);
      reply.insert(reply.end(), pdu.begin(), pdu.end());
      const std::uint16_t crc = MbusRtuMasterProtocol::Crc16(reply);
      reply.push_back(static_cast<std::uint8_t>(crc));
      reply.push_back(static_cast<std::uint8_t>(crc >> 8));
      if (::write(terminal_, reply.data(), reply.size()) < 0) continue;
    }
  }

  std::atomic<bool> stopping_{false};
  int listener_ = -1;
  int terminal_ = -1;
  int port_ = 0;
  std::string devicePath_;
  std::thread mainThread_;
  std::vector<std::thread> connectionThreads_;  // touched by the main thread only, until it ends
};

}  // namespace quenvar::bench
