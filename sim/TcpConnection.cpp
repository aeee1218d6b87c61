/*
 * Serves one accepted connection. Service reads requests when poll reports input, passes each
 * complete frame from the framer to the request handler, queues replies in the outbox with a due
 * time from the fault plan, and then flushes whatever is due. Reading stops while
 * kMaxPendingReplies replies wait or once the closing reply is queued, and PollEvents stops asking
 * for input in the same cases. Counters feed Summary, and Finish records why the connection ended
 * and returns false so the server erases it.
 */
#include "TcpConnection.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "FaultPlan.h"
#include "RequestHandler.h"

namespace quenvar::sim {

TcpConnection::TcpConnection(int fd, std::string peer, RequestHandler& handler, FaultPlan& faults)
    : fd_(fd), peer_(std::move(peer)), handler_(handler), faults_(faults) {}

TcpConnection::~TcpConnection() {
  if (fd_ >= 0) ::close(fd_);
}

// Write readiness is requested only after a flush found the socket full; asking for it always
// would wake poll on every round.
short TcpConnection::PollEvents() const {
  short events = 0;
  if (!closing_ && outbox_.Pending() < kMaxPendingReplies) events |= POLLIN;
  if (blocked_) events |= POLLOUT;
  return events;
}

// Returns false so callers can write return Finish(...); the reason replaces the default shown by
// Summary.
bool TcpConnection::Finish(const char* reason) {
  reason_ = reason;
  return false;
}

bool TcpConnection::ReadRequests(Outbox::Clock::time_point now) {
  std::array<std::uint8_t, MbusTcpSlaveFramer::kMaxFrame> chunk{};
  std::array<std::uint8_t, MbusSlaveProtocol::kMaxPdu> reply{};
  std::array<std::uint8_t, MbusTcpSlaveFramer::kMaxFrame> frame{};
  // Each recv is limited to the framer's free space, and the loop reads until EAGAIN, a limit, or
  // the end of the stream.
  while (!closing_ && outbox_.Pending() < kMaxPendingReplies && framer_.Space() > 0) {
    const ssize_t got = ::recv(fd_, chunk.data(), framer_.Space(), MSG_DONTWAIT);
    if (got == 0) return Finish("closed by the client");
    if (got < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) return true;
      return Finish("connection failed");
    }
    framer_.Append(std::span(chunk).first(static_cast<std::size_t>(got)));
    MbusTcpSlaveFramer::Request request;
    for (;;) {
      const MbusTcpSlaveFramer::Result result = framer_.Next(request);
      if (result == MbusTcpSlaveFramer::Result::None) break;
      // A Broken result ends the connection with this reason; Skipped frames are only counted as
      // ignored.
      if (result == MbusTcpSlaveFramer::Result::Broken) return Finish("closed: a frame header no request can have");
      if (result == MbusTcpSlaveFramer::Result::Skipped) {
        ++ignored_;
        continue;
      }
      ++requests_;
      std::size_t length = 0;
      switch (handler_.Handle(request.unit, request.Pdu(), reply, length)) {
        case RequestHandler::Outcome::Reply: {
          ++replies_;
          const std::size_t size =
              MbusTcpSlaveFramer::BuildFrame(request.transaction, request.unit, std::span(reply).first(length), frame);
          // closeAfter counts replies: with closeAfter 3, the third reply is queued as the last,
          // flagged to close the connection once sent. 0 turns this off.
          closing_ = faults_.Get().closeAfter > 0 && replies_ >= static_cast<std::uint64_t>(faults_.Get().closeAfter);
          // The reply falls due delayMs after this read round; with delayMs 0 it is due at once
          // and goes out in the same Service call.
          const auto due = now + std::chrono::milliseconds(faults_.Get().delayMs);
          outbox_.Push(std::vector<std::uint8_t>(frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(size)),
                       outbox_.LastDue(due), closing_);
          break;
        }
        case RequestHandler::Outcome::Dropped:
          ++dropped_;
          break;
        case RequestHandler::Outcome::OtherUnit:
          ++ignored_;
          break;
        // A broadcast counts as a request but gets no reply.
        case RequestHandler::Outcome::Broadcast:
          break;
      }
      // Requests after the last reply are left unanswered.
      if (closing_) return true;
    }
  }
  return true;
}

bool TcpConnection::Service(short revents, Outbox::Clock::time_point now) {
  // Reading comes first, so requests that arrive together with a hang-up are still read, though
  // their replies are then not sent.
  if ((revents & POLLIN) && !ReadRequests(now)) return false;
  if (revents & POLLERR) return Finish("connection failed");
  if (revents & POLLHUP) return Finish("closed by the client");
  // Flush runs on every call, including those with no events, which is how delayed replies leave
  // after the poll time-out.
  const Outbox::Status status = outbox_.Flush(fd_, now);
  blocked_ = status == Outbox::Status::Blocked;
  if (status == Outbox::Status::Failed) return Finish("connection failed");
  if (status == Outbox::Status::Close) return Finish("closed by the simulator after the replies it was told to send");
  return true;
}

// Summary lists peer and counts; the dropped and ignored parts appear only when nonzero.
std::string TcpConnection::Summary() const {
  std::string line = "tcp " + peer_ + ": " + std::to_string(requests_) + " requests, " + std::to_string(replies_) +
                     " replies";
  if (dropped_ > 0) line += ", " + std::to_string(dropped_) + " dropped on purpose";
  if (ignored_ > 0) line += ", " + std::to_string(ignored_) + " ignored";
  return line + "; " + reason_;
}

}  // namespace quenvar::sim
