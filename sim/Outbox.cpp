/*
 * Keeps a queue of outgoing replies for one descriptor and writes each one only once its due time
 * has come, front first. Push appends, Flush drains from the front until something is not due, the
 * descriptor blocks or fails, or a close-marked reply finishes, and NextDue tells the caller when
 * Flush is next worth calling. With a nonzero byte rate, Allowed caps how much of the front reply
 * may have gone out since it started. A reply then leaves in pieces over several Flush calls, with
 * each entry's sent count and start time carrying that progress between them.
 */
#include "Outbox.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>

namespace quenvar::sim {

namespace {

// send() on sockets, so that a vanished peer gives an error and no SIGPIPE; write() elsewhere.
ssize_t WriteSome(int fd, const std::uint8_t* data, std::size_t length) {
  // MSG_DONTWAIT keeps this call from blocking even on a blocking socket; on a descriptor that is
  // not a socket, send fails with ENOTSOCK and the plain write below is used instead.
  const ssize_t sent = ::send(fd, data, length, MSG_NOSIGNAL | MSG_DONTWAIT);
  if (sent >= 0 || errno != ENOTSOCK) return sent;
  return ::write(fd, data, length);
}

}  // namespace

void Outbox::Push(std::vector<std::uint8_t> bytes, Clock::time_point due, bool closeAfter) {
  Entry entry;
  entry.bytes = std::move(bytes);
  entry.due = due;
  entry.closeAfter = closeAfter;
  entries_.push_back(std::move(entry));
}

void Outbox::DropFront() {
  if (!entries_.empty()) entries_.pop_front();
}

Outbox::Clock::time_point Outbox::LastDue(Clock::time_point now) const {
  return entries_.empty() ? now : std::max(now, entries_.back().due);
}

std::size_t Outbox::Allowed(const Entry& entry, Clock::time_point now) const {
  // Without a rate, or before the entry has a start time, the whole reply may go at once.
  if (bytesPerSecond_ <= 0 || !entry.started) return entry.bytes.size();
  const double elapsed = std::chrono::duration<double>(now - *entry.started).count();
  // The first byte leaves at once, each further one a character time later.
  const double allowed = std::floor(elapsed * bytesPerSecond_) + 1;
  // Example: at 3840 bytes per second, 2.5 ms after the start floor(9.6) + 1 = 10 bytes may be
  // out; min keeps the count within the reply's size.
  return static_cast<std::size_t>(std::min(allowed, static_cast<double>(entry.bytes.size())));
}

Outbox::Status Outbox::Flush(int fd, Clock::time_point now) {
  while (!entries_.empty()) {
    Entry& entry = entries_.front();
    // Entries go strictly in order, so a later reply never overtakes a front one that is not yet
    // due.
    if (now < entry.due) return Status::Waiting;
    // The start is the first Flush at or after the due time, not the due time itself, so pacing
    // counts from when sending really began.
    if (!entry.started) entry.started = now;
    const std::size_t allowed = Allowed(entry, now);
    if (entry.sent < allowed) {
      const ssize_t written = WriteSome(fd, entry.bytes.data() + entry.sent, allowed - entry.sent);
      if (written < 0) {
        // An interrupted write is retried at once for the same entry.
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return Status::Blocked;
        return Status::Failed;
      }
      entry.sent += static_cast<std::size_t>(written);
    }
    // Having sent less than allowed means the descriptor took less than was offered, so it is
    // blocked; otherwise the rate is holding the rest back.
    if (entry.sent < entry.bytes.size()) return entry.sent < allowed ? Status::Blocked : Status::Waiting;
    const bool close = entry.closeAfter;
    entries_.pop_front();
    // Entries queued behind a close-marked reply stay in the queue; the caller is expected to end
    // the connection.
    if (close) return Status::Close;
  }
  return Status::Done;
}

std::optional<Outbox::Clock::time_point> Outbox::NextDue(Clock::time_point now) const {
  if (entries_.empty()) return std::nullopt;
  const Entry& entry = entries_.front();
  if (now < entry.due) return entry.due;
  if (bytesPerSecond_ <= 0 || !entry.started || entry.sent >= entry.bytes.size()) return std::nullopt;
  // The byte at index `sent` becomes allowed `sent / rate` seconds after the start, which matches
  // Allowed: 10 bytes sent at 3840 bytes per second gives start plus about 2.6 ms.
  const auto next = std::chrono::duration<double>(static_cast<double>(entry.sent) / bytesPerSecond_);
  return *entry.started + std::chrono::duration_cast<Clock::duration>(next);
}

}  // namespace quenvar::sim
