#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace quenvar::test {

// Runs `check` as a user without special rights: directly when the tests run as such a user,
// otherwise in a child process that has become "nobody" (root opens every device).
inline bool HoldsAsUnprivilegedUser(const std::function<bool()>& check) {
  if (::geteuid() != 0) return check();
  const pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    ::_exit(check() ? 0 : 1);
  }
  int status = 0;
  return ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace quenvar::test
