#pragma once

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <string>
#include <thread>

#include "SlaveLink.h"

namespace quenvar::test {

// A pseudo-terminal pair: the master under test opens the terminal end by SlavePath();
// the scripted slave reads and writes the controlling end.
class PseudoTerminal : public SlaveLink {
 public:
  PseudoTerminal() {
    fd_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0 || ::grantpt(fd_) != 0 || ::unlockpt(fd_) != 0) throw std::runtime_error("no pseudo-terminal");
    char name[128];
    if (::ptsname_r(fd_, name, sizeof name) != 0) throw std::runtime_error("no pseudo-terminal name");
    path_ = name;
  }
  ~PseudoTerminal() override { CloseControl(); }
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  const std::string& SlavePath() const { return path_; }
  int ControlFd() const { return fd_; }

  // Hangs the line up: the terminal end then fails every read and write.
  void CloseControl() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

  std::size_t ReadSome(std::uint8_t* data, std::size_t capacity, int timeoutMs) override {
    pollfd entry{fd_, POLLIN, 0};
    if (fd_ < 0 || ::poll(&entry, 1, timeoutMs) <= 0) return 0;
    const ssize_t got = ::read(fd_, data, capacity);
    if (got > 0) return static_cast<std::size_t>(got);
    // The terminal end is closed (the master reopens it): nothing to read for now.
    if (got < 0 && errno == EIO) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return 0;
  }

  void Write(const Bytes& bytes) override {
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t put = ::write(fd_, bytes.data() + done, bytes.size() - done);
      if (put > 0) {
        done += static_cast<std::size_t>(put);
      } else if (put < 0 && errno == EAGAIN) {
        pollfd entry{fd_, POLLOUT, 0};
        ::poll(&entry, 1, 100);
      } else if (!(put < 0 && errno == EINTR)) {
        return;
      }
    }
  }

 private:
  int fd_ = -1;
  std::string path_;
};

}  // namespace quenvar::test
