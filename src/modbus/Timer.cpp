/*
 * Holds one deadline on the steady clock. A negative time counts as zero, so such a timer has
 * already expired, and Remaining never goes below zero.
 */
#include "modbus/Timer.h"

namespace quenvar {

void Timer::Start(int milliseconds) {
  deadline_ = Clock::now() + std::chrono::milliseconds(milliseconds < 0 ? 0 : milliseconds);
}

bool Timer::IsExpired() const { return Clock::now() >= deadline_; }

Timer::Clock::duration Timer::Remaining() const {
  const auto left = deadline_ - Clock::now();
  return left > Clock::duration::zero() ? left : Clock::duration::zero();
}

}  // namespace quenvar
