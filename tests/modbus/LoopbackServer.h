/*
 * A loopback TCP server for tests that plays the slave end of a link. The constructor binds to an
 * ephemeral port and starts listening. ReadSome is the only place where connections are accepted
 * or found closed, so a connection appears only while someone is reading. Write sends to whichever
 * connection is current. Connections counts how many were accepted, so a test can see whether the
 * master reconnected.
 */
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <stdexcept>
#include <string>

#include "SlaveLink.h"

namespace quenvar::test {

// A TCP listener on the loopback interface with one connection at a time: a new
// connection from the master replaces the previous one, as a reconnecting master expects.
class LoopbackServer : public SlaveLink {
 public:
  // The address's port stays zero, so the kernel picks a free port; getsockname then reads back
  // which one it chose. Any failing step throws, so an object that exists always has a listener.
  explicit LoopbackServer(int backlog = 8) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, backlog) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      throw std::runtime_error("no loopback listener");
    }
    // getsockname filled in the address in network byte order, so the port is converted before it
    // is stored.
    port_ = ntohs(address.sin_port);
  }
  ~LoopbackServer() override {
    CloseConnection();
    StopListening();
  }
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  int Port() const { return port_; }
  std::string Host() const { return "127.0.0.1:" + std::to_string(port_); }
  int Connections() const { return connections_.load(); }

  // Returns the number of bytes received, or 0 once the deadline passes with nothing read.
  // Accepting a connection or seeing one close does not end the wait; the loop polls again with
  // whatever time is left.
  std::size_t ReadSome(std::uint8_t* data, std::size_t capacity, int timeoutMs) override {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      // A remaining time of exactly zero still gets one non-blocking poll. Only a negative
      // remainder gives up without polling.
      if (left.count() < 0) return 0;
      pollfd entries[2] = {{listener_, POLLIN, 0}, {connection_, POLLIN, 0}};
      // With no connection, only the listener is polled.
      if (::poll(entries, connection_ >= 0 ? 2 : 1, static_cast<int>(left.count())) <= 0) return 0;
      // What the current connection still holds comes before a new connection.
      if (connection_ >= 0 && entries[1].revents) {
        const ssize_t got = ::recv(connection_, data, capacity, 0);
        if (got > 0) return static_cast<std::size_t>(got);
        // A recv result of 0 or an error both drop the connection. The listener still gets served
        // within the same deadline.
        CloseConnection();  // the master closed it
        continue;
      }
      if (entries[0].revents & POLLIN) {
        const int accepted = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (accepted >= 0) {
          // The previous connection is closed only once the new accept succeeds. A failed accept
          // leaves the old connection in place.
          CloseConnection();
          connection_ = accepted;
          ++connections_;
        }
      }
    }
  }

  void Write(const Bytes& bytes) override {
    // With no connection, the bytes are discarded. MSG_NOSIGNAL keeps a peer that has already
    // closed from raising SIGPIPE.
    if (connection_ >= 0) ::send(connection_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  }

  // New connections are refused from now on.
  void StopListening() {
    if (listener_ >= 0) ::close(listener_);
    listener_ = -1;
  }

  void CloseConnection() override {
    if (connection_ < 0) return;
    ::close(connection_);
    connection_ = -1;
  }

 private:
  int listener_ = -1;
  int connection_ = -1;
  int port_ = 0;
  // Atomic so that a test thread can read the count while another thread is inside ReadSome.
  std::atomic<int> connections_{0};
};

}  // namespace quenvar::test
