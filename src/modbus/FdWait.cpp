/*
 * Waits with ppoll for a descriptor to become ready, bounded by a Timer deadline, and maps the
 * outcome to Ready, TimedOut or Failed.
 */
#include "modbus/FdWait.h"

#include <poll.h>

#include <cerrno>
#include <ctime>

namespace quenvar {

FdWaitResult WaitForFd(int fd, short events, const Timer& deadline) {
  for (;;) {
    // Recomputed on each pass, so a wait resumed after EINTR uses only the time left.
    const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline.Remaining());
    timespec timeout{};
    timeout.tv_sec = static_cast<time_t>(left.count() / 1000000000);
    timeout.tv_nsec = static_cast<long>(left.count() % 1000000000);
    pollfd entry{fd, events, 0};
    const int ready = ::ppoll(&entry, 1, &timeout, nullptr);
    if (ready > 0) {
      // POLLNVAL means the descriptor is not open, so no later read or write could report it.
      if (entry.revents & POLLNVAL) return FdWaitResult::Failed;
      return FdWaitResult::Ready;
    }
    if (ready == 0) return FdWaitResult::TimedOut;
    if (errno != EINTR) return FdWaitResult::Failed;
  }
}

}  // namespace quenvar
