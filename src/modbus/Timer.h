#pragma once

#include <chrono>

namespace quenvar {

// A deadline on the monotonic clock, so that a change of the wall-clock time neither
// stretches nor cuts short a time-out.
class Timer {
 public:
  using Clock = std::chrono::steady_clock;

  // A timer that has already expired.
  Timer() = default;
  explicit Timer(int milliseconds) { Start(milliseconds); }

  void Start(int milliseconds);
  bool IsExpired() const;
  // Time left until the deadline; zero once it has passed.
  Clock::duration Remaining() const;

 private:
  Clock::time_point deadline_{};
};

}  // namespace quenvar
