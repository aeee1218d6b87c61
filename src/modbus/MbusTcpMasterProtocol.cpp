/*
 * Runs the master side of Modbus TCP over a non-blocking IPv4 socket. OpenTcp splits off the port,
 * resolves the host into peer_ and calls Connect. Exchange then runs SendReceiveFrame once per
 * attempt. Each attempt drains stale input, builds the MBAP frame in frame_, sends it and reads
 * the reply back into the same frame_. Every wait goes through WaitForFd with a Timer of
 * timeoutMs_, and a retried attempt first reconnects to the stored peer_.
 */
#include "modbus/MbusTcpMasterProtocol.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>

#include "modbus/FdWait.h"
#include "modbus/MbusResult.h"
#include "modbus/Timer.h"

namespace quenvar {

namespace {

// "65535" to 65535; nullopt for anything but 1 to 65535 in decimal digits.
std::optional<std::uint16_t> ParsePort(const std::string& text) {
  // At most five digits keep std::stoul from throwing. "0" and anything above 65535 are refused
  // just below.
  if (text.empty() || text.size() > 5 || !std::all_of(text.begin(), text.end(), [](char c) {
        return c >= '0' && c <= '9';
      })) {
    return std::nullopt;
  }
  const unsigned long port = std::stoul(text);
  if (port < 1 || port > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(port);
}

// A dotted address as it stands, otherwise the first IPv4 address of the name.
std::optional<in_addr> ResolveHost(const std::string& name) {
  in_addr address{};
  // inet_pton returns 1 only for a dotted IPv4 address. Anything else is treated as a name and
  // resolved through getaddrinfo, limited to IPv4.
  if (::inet_pton(AF_INET, name.c_str(), &address) == 1) return address;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) return std::nullopt;
  address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
  ::freeaddrinfo(found);
  return address;
}

// Only these three results lead Exchange to reconnect and try again.
bool IsRetried(int result) {
  return result == MbusResult::InvalidFrame || result == MbusResult::InvalidReply ||
         result == MbusResult::ReplyTimeout;
}

}  // namespace

MbusTcpMasterProtocol::~MbusTcpMasterProtocol() { CloseSocket(); }

int MbusTcpMasterProtocol::OpenTcp(const std::string& host) {
  if (IsOpen()) return MbusResult::IllegalState;
  std::string name = host;
  std::uint16_t port = kDefaultPort;
  // The last colon splits host from port: "plc1:502" gives name "plc1" and port 502. "plc1:" has
  // empty port text and is refused as an argument error. ":502" leaves an empty name and fails as
  // a connection error.
  const std::size_t colon = host.rfind(':');
  if (colon != std::string::npos) {
    const std::optional<std::uint16_t> parsed = ParsePort(host.substr(colon + 1));
    if (!parsed) return MbusResult::IllegalArgument;
    name = host.substr(0, colon);
    port = *parsed;
  }
  // host_ and port_ are stored before resolving, so they hold the given text even when opening
  // then fails.
  host_ = host;
  port_ = port;
  if (name.empty()) return MbusResult::ConnectionError;
  const std::optional<in_addr> address = ResolveHost(name);
  // Linux would take 0.0.0.0 for this machine; it names no peer.
  if (!address || address->s_addr == htonl(INADDR_ANY)) return MbusResult::ConnectionError;
  peer_ = sockaddr_in{};
  peer_.sin_family = AF_INET;
  peer_.sin_port = htons(port_);
  peer_.sin_addr = *address;
  return Connect();
}

int MbusTcpMasterProtocol::Connect() {
  // Any open socket is closed first, which lets Exchange call Connect again to reconnect.
  CloseSocket();
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return MbusResult::OpenError;
  const int on = 1;
  const int bufferSize = kSocketBufferSize;
  const linger noLinger{0, 0};
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &bufferSize, sizeof bufferSize);
  ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &bufferSize, sizeof bufferSize);
  ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &noLinger, sizeof noLinger);

  if (::connect(fd, reinterpret_cast<const sockaddr*>(&peer_), sizeof peer_) != 0) {
    // A non-blocking connect normally reports EINPROGRESS. The socket becoming writable then ends
    // the wait, and SO_ERROR tells whether it connected.
    if (errno != EINPROGRESS && errno != EINTR) {
      ::close(fd);
      return MbusResult::ConnectionError;
    }
    const FdWaitResult wait = WaitForFd(fd, POLLOUT, Timer(timeoutMs_));
    if (wait != FdWaitResult::Ready) {
      ::close(fd);
      // A time-out is reported as a connection error; a failed wait is reported as an I/O error.
      return wait == FdWaitResult::TimedOut ? MbusResult::ConnectionError : MbusResult::IoError;
    }
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) {
      ::close(fd);
      return MbusResult::ConnectionError;
    }
  }
  // socket_ is set only after full success, so IsOpen stays false on every failure path.
  socket_ = fd;
  return MbusResult::Success;
}

void MbusTcpMasterProtocol::CloseSocket() {
  if (socket_ < 0) return;
  ::shutdown(socket_, SHUT_RDWR);
  ::close(socket_);
  socket_ = -1;
}

void MbusTcpMasterProtocol::Close() { CloseSocket(); }

int MbusTcpMasterProtocol::Exchange(int unit, int function, std::span<const std::uint8_t> request,
                                    std::span<std::uint8_t> reply) {
  if (!IsOpen()) return MbusResult::IllegalState;
  if (!FitsProtocol(unit, function, request, reply)) return MbusResult::IllegalArgument;
  int result = MbusResult::Success;
  for (int attempt = 0; attempt <= retryCount_; ++attempt) {
    result = SendReceiveFrame(unit, function, request, reply);
    // A retried failure always reconnects, the last one too. With retryCount_ 1, a second failure
    // still calls Connect before returning.
    if (!IsRetried(result) || RetriesStopped()) break;
    // Whatever the peer still sends belongs to the failed attempt: start afresh. A failed
    // reconnection leaves the socket closed, and the next attempt fails with 65.
    Connect();
  }
  return result;
}

int MbusTcpMasterProtocol::DiscardStaleInput() {
  const Timer deadline(timeoutMs_);
  // A peer that never stops sending is not drained for ever; the reply check catches it.
  while (!deadline.IsExpired()) {
    // What is read is thrown away; frame_ is overwritten by the new request afterwards.
    const ssize_t got = ::recv(socket_, frame_.data(), frame_.size(), MSG_DONTWAIT);
    if (got > 0) continue;
    if (got == 0) return MbusResult::ConnectionClosed;
    // No data waiting means the drain is done.
    if (errno == EAGAIN || errno == EWOULDBLOCK) break;
    if (errno != EINTR) return MbusResult::ConnectionClosed;
  }
  return MbusResult::Success;
}

int MbusTcpMasterProtocol::SendFrame(std::size_t length) {
  const Timer deadline(timeoutMs_);
  std::size_t done = 0;
  while (done < length) {
    // MSG_NOSIGNAL turns a send to a closed peer into an error result instead of a SIGPIPE.
    const ssize_t sent = ::send(socket_, frame_.data() + done, length - done, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent > 0) {
      done += static_cast<std::size_t>(sent);
      continue;
    }
    if (sent < 0 && errno == EINTR) continue;
    if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return MbusResult::ConnectionClosed;
    // All partial sends share one deadline, so a stalled peer ends the whole send within
    // timeoutMs_.
    if (WaitForFd(socket_, POLLOUT, deadline) != FdWaitResult::Ready) return MbusResult::IoError;
  }
  return MbusResult::Success;
}

int MbusTcpMasterProtocol::ReceiveReply(int unit, int function, std::span<std::uint8_t> reply) {
  const Timer deadline(timeoutMs_);
  // Never more than a normal reply is taken from the socket; what follows it stays there
  // and is discarded before the next request.
  std::size_t wanted = kHeaderLength + 1 + reply.size();
  std::size_t have = 0;
  bool prefixChecked = false;
  while (have < wanted) {
    const ssize_t got = ::recv(socket_, frame_.data() + have, wanted - have, MSG_DONTWAIT);
    if (got == 0) return MbusResult::ConnectionClosed;
    if (got < 0) {
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) return MbusResult::ConnectionClosed;
      const FdWaitResult wait = WaitForFd(socket_, POLLIN, deadline);
      if (wait == FdWaitResult::TimedOut) return MbusResult::ReplyTimeout;
      if (wait == FdWaitResult::Failed) return MbusResult::IoError;
      continue;
    }
    have += static_cast<std::size_t>(got);
    // The header is checked once, as soon as the first 9 bytes are in.
    if (prefixChecked || have < kReplyPrefixLength) continue;
    prefixChecked = true;
    const std::uint8_t replyFunction = frame_[7];
    // Masking off bit 7 lets an exception reply match the function asked.
    if ((replyFunction & 0x7F) != function) return MbusResult::InvalidFrame;
    // Unit 0 in a reply is taken as "this device", whichever unit was asked.
    if (frame_[6] != unit && frame_[6] != 0) return MbusResult::InvalidFrame;
    // The MBAP length counts unit, function code and data.
    const unsigned length = (static_cast<unsigned>(frame_[4]) << 8) | frame_[5];
    if (replyFunction & 0x80) {
      // Unit, function code and exception code.
      if (length != 3) return MbusResult::InvalidReply;
      // frame_[8] is the exception code, and the result is ExceptionClass plus that code. Only 9
      // bytes are taken here; DiscardStaleInput drops the rest before the next request.
      return MbusResult::ExceptionClass + frame_[8];
    }
    // A normal reply must carry exactly reply.size() data bytes after unit and function.
    if (length != reply.size() + 2) return MbusResult::InvalidReply;
  }
  std::copy_n(frame_.begin() + kHeaderLength + 1, reply.size(), reply.begin());
  return MbusResult::Success;
}

int MbusTcpMasterProtocol::SendReceiveFrame(int unit, int function, std::span<const std::uint8_t> request,
                                            std::span<std::uint8_t> reply) {
  if (socket_ < 0) return MbusResult::IoError;
  // The request is counted before the drain, so an attempt that fails early still counts.
  CountRequest();
  int result = DiscardStaleInput();
  if (result != MbusResult::Success) return result;

  // The MBAP length covers unit, function code and request data.
  const std::size_t length = request.size() + 2;
  frame_[0] = 0;  // transaction id
  frame_[1] = 0;
  frame_[2] = 0;  // protocol id
  frame_[3] = 0;
  frame_[4] = static_cast<std::uint8_t>(length >> 8);
  frame_[5] = static_cast<std::uint8_t>(length);
  frame_[6] = static_cast<std::uint8_t>(unit);
  frame_[7] = static_cast<std::uint8_t>(function);
  // The transaction id stays 0, so a reply is matched only by its function and unit.
  std::copy(request.begin(), request.end(), frame_.begin() + kHeaderLength + 1);
  result = SendFrame(kHeaderLength + 1 + request.size());
  if (result != MbusResult::Success) return result;
  // A broadcast has no reply.
  if (unit == 0 || reply.empty()) return MbusResult::Success;

  result = ReceiveReply(unit, function, reply);
  if (result == MbusResult::Success) CountSuccess();
  return result;
}

}  // namespace quenvar
