#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

namespace quenvar::sim {

// Replies waiting to go out on one endpoint, each from its due time on, in order; with a
// byte rate they trickle out as they would on a serial line.
class Outbox {
 public:
  using Clock = std::chrono::steady_clock;

  enum class Status {
    Done,     // nothing left to send
    Waiting,  // the next bytes are not due yet
    Blocked,  // the descriptor takes no more for now
    Failed,   // the descriptor failed
    Close,    // a reply marked to end the connection has gone out
  };

  // `bytesPerSecond` 0: as fast as the descriptor takes them.
  explicit Outbox(double bytesPerSecond = 0) : bytesPerSecond_(bytesPerSecond) {}

  void Push(std::vector<std::uint8_t> bytes, Clock::time_point due, bool closeAfter = false);
  // Writes what is due by `now`.
  Status Flush(int fd, Clock::time_point now);
  // Forgets the reply being sent (its receiver is gone).
  void DropFront();
  // When the next bytes become due; nullopt when nothing waits for a time.
  std::optional<Clock::time_point> NextDue(Clock::time_point now) const;
  std::size_t Pending() const { return entries_.size(); }
  bool Empty() const { return entries_.empty(); }
  // When the last reply waiting will have started; `now` when none waits.
  Clock::time_point LastDue(Clock::time_point now) const;

 private:
  struct Entry {
    std::vector<std::uint8_t> bytes;
    std::size_t sent = 0;
    Clock::time_point due;
    std::optional<Clock::time_point> started;
    bool closeAfter = false;
  };

  // Bytes of `entry` that may have gone out by `now`.
  std::size_t Allowed(const Entry& entry, Clock::time_point now) const;

  double bytesPerSecond_;
  std::deque<Entry> entries_;
};

}  // namespace quenvar::sim
