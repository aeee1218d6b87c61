#pragma once

#include "modbus/Timer.h"

namespace quenvar {

enum class FdWaitResult { Ready, TimedOut, Failed };

// Waits until `fd` reports one of the poll `events` (or an error or hang-up, which the
// following read or write then reports), at most until `deadline`. Interrupted waits
// are resumed with the time that is left.
FdWaitResult WaitForFd(int fd, short events, const Timer& deadline);

}  // namespace quenvar
