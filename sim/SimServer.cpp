/*
 * Runs one device's Modbus server in a single thread. ListenTcp opens a non-blocking IPv4
 * listener, OpenRtu attaches a line that shares the handler and fault plan, and Run loops on ppoll
 * over the stop descriptor, the listener, the line and every connection. Each round bounds the
 * wait by the earliest reply due anywhere, then hands each poll result to its owner in the order
 * the descriptors were pushed. Connections that report they are over are logged and erased.
 * CloseAll logs and releases the rest when Run ends or the server is destroyed.
 */
#include "SimServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace quenvar::sim {

namespace {

// Formats an IPv4 peer as "address:port" for log lines; the zero-filled buffer leaves the address
// empty if inet_ntop fails.
std::string PeerText(const sockaddr_in& peer) {
  char text[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text);
  return std::string(text) + ":" + std::to_string(ntohs(peer.sin_port));
}

}  // namespace

// faults_ is declared before handler_, so it is constructed before the handler that receives it;
// swapping the member order would hand the handler an unbuilt plan.
SimServer::SimServer(MbusSlaveDevice& device, int unit, const FaultPlan::Settings& faults, std::ostream& log)
    : faults_(faults), handler_(device, unit, faults_), log_(log) {}

SimServer::~SimServer() {
  // Logs a summary line for each open connection and the line before closing them.
  CloseAll();
  if (listener_ >= 0) ::close(listener_);
}

bool SimServer::ListenTcp(const std::string& host, std::uint16_t port, std::string* error) {
  // Every failure closes the listener and resets it to -1, so TcpEndpoint returns empty and Run
  // does not poll it.
  const auto fail = [&](const std::string& what) {
    if (error) *error = what;
    if (listener_ >= 0) ::close(listener_);
    listener_ = -1;
    return false;
  };
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  // inet_pton accepts only numeric addresses, so "localhost" is mapped here and any other host
  // name fails.
  const std::string numeric = host == "localhost" ? "127.0.0.1" : host;
  if (::inet_pton(AF_INET, numeric.c_str(), &address.sin_addr) != 1) return fail("not an IPv4 address: " + host);
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (listener_ < 0) return fail(std::string("no socket: ") + std::strerror(errno));
  const int on = 1;
  ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  socklen_t length = sizeof address;
  if (::bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    return fail("cannot listen on " + host + ":" + std::to_string(port) + ": " + std::strerror(errno));
  }
  // getsockname reads back the bound address, so port 0 is replaced by the port the kernel chose.
  if (::listen(listener_, 16) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    return fail(std::string("cannot listen: ") + std::strerror(errno));
  }
  host_ = numeric;
  port_ = ntohs(address.sin_port);
  return true;
}

std::string SimServer::TcpEndpoint() const { return listener_ < 0 ? std::string() : host_ + ":" + std::to_string(port_); }

bool SimServer::OpenRtu(const std::string& linkPath, std::string* error) {
  rtu_ = RtuLine::Open(handler_, faults_, log_, linkPath, error);
  return rtu_ != nullptr;
}

// Accepts until the non-blocking listener reports EAGAIN, since one POLLIN can stand for several
// waiting clients.
void SimServer::Accept() {
  for (;;) {
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    const int fd = ::accept4(listener_, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      // A client that gave up before accept, or an interrupted call, just moves on to the next
      // pending connection.
      if (errno == EINTR || errno == ECONNABORTED) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) log_ << "tcp: accept failed: " << std::strerror(errno) << std::endl;
      return;
    }
    // Over the limit, the client is accepted and closed at once, so it leaves the backlog instead
    // of keeping the listener readable.
    if (connections_.size() >= kMaxConnections) {
      log_ << "tcp " << PeerText(peer) << ": refused, " << kMaxConnections << " connections are open" << std::endl;
      ::close(fd);
      continue;
    }
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    connections_.push_back(std::make_unique<TcpConnection>(fd, PeerText(peer), handler_, faults_));
  }
}

void SimServer::CloseAll() {
  for (const std::unique_ptr<TcpConnection>& connection : connections_) log_ << connection->Summary() << std::endl;
  connections_.clear();
  if (rtu_) log_ << rtu_->Summary() << std::endl;
  rtu_.reset();
}

void SimServer::Run(int stopFd) {
  using Clock = Outbox::Clock;
  std::vector<pollfd> fds;
  for (;;) {
    // The poll time-out is the earliest reply due on the line or any connection; with none due,
    // ppoll waits without limit.
    Clock::time_point now = Clock::now();
    std::optional<Clock::time_point> wake;
    const auto earliest = [&wake](std::optional<Clock::time_point> candidate) {
      if (candidate && (!wake || *candidate < *wake)) wake = candidate;
    };
    if (rtu_) earliest(rtu_->NextWake(now));
    for (const std::unique_ptr<TcpConnection>& connection : connections_) earliest(connection->NextWake(now));

    fds.clear();
    // The stop descriptor always sits at index 0, so it is checked before anything else is
    // serviced.
    fds.push_back({stopFd, POLLIN, 0});
    const bool listening = listener_ >= 0;
    if (listening) fds.push_back({listener_, POLLIN, 0});
    if (rtu_) fds.push_back({rtu_->Fd(), rtu_->PollEvents(), 0});
    // The connection loop below relies on the entries from here on being in list order.
    const std::size_t firstConnection = fds.size();
    for (const std::unique_ptr<TcpConnection>& connection : connections_) {
      fds.push_back({connection->Fd(), connection->PollEvents(), 0});
    }

    timespec timeout{};
    const timespec* limit = nullptr;
    if (wake) {
      // A due time that has already passed gives a zero time-out, so ppoll returns at once.
      const auto left = std::max(Clock::duration::zero(), *wake - now);
      const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
      timeout.tv_sec = static_cast<time_t>(nanoseconds / 1000000000);
      timeout.tv_nsec = static_cast<long>(nanoseconds % 1000000000);
      limit = &timeout;
    }
    // On EINTR every revents stays zero, and the services below still run, which flushes replies
    // that have fallen due.
    if (::ppoll(fds.data(), fds.size(), limit, nullptr) < 0 && errno != EINTR) {
      log_ << "poll failed: " << std::strerror(errno) << std::endl;
      break;
    }
    // Any event on the stop descriptor, including POLLHUP or POLLERR, ends the loop.
    if (fds[0].revents != 0) break;
    now = Clock::now();
    std::size_t at = 1;
    // at walks the entries in push order: listener, then line.
    if (listening && (fds[at++].revents & POLLIN)) Accept();
    if (rtu_) rtu_->Service(fds[at++].revents, now);
    std::size_t index = firstConnection;
    // index advances with every iteration and it advances either by erase or by increment, so the
    // two stay paired.
    for (auto it = connections_.begin(); it != connections_.end() && index < fds.size(); ++index) {
      // Connections accepted in this round come after the polled ones and wait for the next.
      if (!(*it)->Service(fds[index].revents, now)) {
        log_ << (*it)->Summary() << std::endl;
        it = connections_.erase(it);
      } else {
        ++it;
      }
    }
  }
  // Logs and closes whatever is left; the listener stays open until destruction.
  CloseAll();
}

}  // namespace quenvar::sim
