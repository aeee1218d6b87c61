/*
 * Opens a terminal device for exclusive use, sets its line settings and reads them back, and moves
 * bytes through non-blocking reads and writes. These wait in WaitForFd until a Timer deadline.
 * Open takes a flock and TIOCEXCL, keeps the original settings in saved_, and starts in raw mode
 * at 9600 bit/s. Close puts saved_ back and releases both locks. Configure, Purge, Read, Write and
 * Drain return kPortNotOpen while no device is open.
 */
#include "modbus/SerialPort.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "modbus/FdWait.h"
#include "modbus/Timer.h"

namespace quenvar {

namespace {

// Drivers may round a rate to what their clock divides to; more than 2 % off is no longer
// the rate that was asked for (a UART tolerates about that much).
bool IsCloseRate(std::uint32_t actual, std::uint32_t wanted) {
  // Example: asked for 115200 and given 117647, the difference is 2447, and 2447 times 50 is
  // 122350. That is more than 115200, so the rate is refused. The 64-bit product cannot overflow.
  const std::uint64_t difference = actual > wanted ? actual - wanted : wanted - actual;
  return difference * 50 <= wanted;
}

// Maps an errno from open to the status codes; any error not listed becomes kSystemCallFailed.
int OpenFailure(int error) {
  switch (error) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
    case ENOTDIR:
      return SerialPort::kPortNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
      return SerialPort::kAccessDenied;
    case EBUSY:
      return SerialPort::kPortInUse;
    default:
      return SerialPort::kSystemCallFailed;
  }
}

}  // namespace

SerialPort::~SerialPort() { Close(); }

std::string SerialPort::DevicePath(const std::string& name) {
  return name.find('/') == std::string::npos ? "/dev/" + name : name;
}

int SerialPort::Open(const std::string& name) {
  Close();
  // Non-blocking, so that opening does not wait for a carrier; reads and writes wait in poll.
  const int fd = ::open(DevicePath(name).c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return OpenFailure(errno);
  // EWOULDBLOCK means another process holds the lock, which is reported as kPortInUse.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    ::close(fd);
    return error == EWOULDBLOCK ? kPortInUse : kSystemCallFailed;
  }
  SerialLineSettings settings;
  if (!settings.Read(fd) || ::ioctl(fd, TIOCEXCL) != 0) {
    ::close(fd);
    return kSystemCallFailed;
  }
  // Saved before any change, so that Close and the failure path below can restore the line as it
  // was found.
  saved_ = settings;
  ::tcflush(fd, TCIOFLUSH);
  settings.MakeRaw();
  settings.SetBitRate(9600);
  // On refusal, the original settings and the non-exclusive mode are put back before closing.
  if (!settings.Write(fd)) {
    saved_.Write(fd);
    ::ioctl(fd, TIOCNXCL);
    ::close(fd);
    return kSettingsRefused;
  }
  // Not every device has modem lines (a pseudo-terminal has none).
  int dtr = TIOCM_DTR;
  int rts = TIOCM_RTS;
  ::ioctl(fd, TIOCMBIS, &dtr);
  ::ioctl(fd, TIOCMBIC, &rts);
  fd_ = fd;
  bitRate_ = 9600;
  flowControl_ = kFlowControlNone;
  return kSuccess;
}

int SerialPort::Configure(std::uint32_t bitRate, int dataBits, int stopBits, int parity, int flowControl) {
  if (fd_ < 0) return kPortNotOpen;
  SerialLineSettings settings;
  if (!settings.Read(fd_)) return kSystemCallFailed;
  // All setters run before anything is written, so an invalid rate, data-bit, stop-bit, parity or
  // flow-control value leaves the device unchanged.
  if (!settings.SetBitRate(bitRate) || !settings.SetDataBits(dataBits) || !settings.SetStopBits(stopBits) ||
      !settings.SetParity(parity) ||
      (flowControl != kFlowControlNone && flowControl != kFlowControlHardware)) {
    return kSettingsRefused;
  }
  settings.SetHardwareHandshake(flowControl == kFlowControlHardware);
  if (!settings.Write(fd_)) return kSettingsRefused;
  // Drivers take rates they cannot make without complaint; read back what was set.
  SerialLineSettings actual;
  if (!actual.Read(fd_)) return kSystemCallFailed;
  // Only after this check are bitRate_ and flowControl_ updated. bitRate_ keeps the requested
  // rate, not the one read back.
  if (!IsCloseRate(actual.BitRate(), bitRate)) return kSettingsRefused;
  bitRate_ = bitRate;
  flowControl_ = flowControl;
  return kSuccess;
}

void SerialPort::Close() {
  if (fd_ < 0) return;
  ::tcflush(fd_, TCIOFLUSH);
  saved_.Write(fd_);
  ::ioctl(fd_, TIOCNXCL);
  ::close(fd_);  // also releases the lock
  fd_ = -1;
  bitRate_ = 0;
  flowControl_ = kFlowControlNone;
}

int SerialPort::Purge() {
  if (fd_ < 0) return kPortNotOpen;
  return ::tcflush(fd_, TCIOFLUSH) == 0 ? kSuccess : kSystemCallFailed;
}

int SerialPort::Read(std::uint8_t* data, std::size_t count, int timeoutMs) {
  if (fd_ < 0) return kPortNotOpen;
  // One deadline for the whole call: every wait gets only the time that is left, not timeoutMs
  // anew.
  const Timer deadline(timeoutMs);
  std::size_t done = 0;
  while (done < count) {
    const ssize_t got = ::read(fd_, data + done, count - done);
    if (got > 0) {
      done += static_cast<std::size_t>(got);
      continue;
    }
    // In non-blocking mode, "no data yet" comes as EAGAIN. A zero-byte read therefore means the
    // other side hung up.
    if (got == 0) return kSystemCallFailed;  // hung up
    if (errno == EINTR) continue;
    if (errno != EAGAIN) return kSystemCallFailed;
    const FdWaitResult wait = WaitForFd(fd_, POLLIN, deadline);
    if (wait == FdWaitResult::TimedOut) return kTimeout;
    if (wait == FdWaitResult::Failed) return kSystemCallFailed;
  }
  return kSuccess;
}

int SerialPort::Write(const std::uint8_t* data, std::size_t count, int timeoutMs) {
  if (fd_ < 0) return kPortNotOpen;
  const Timer deadline(timeoutMs);
  std::size_t done = 0;
  while (done < count) {
    const ssize_t put = ::write(fd_, data + done, count - done);
    if (put > 0) {
      done += static_cast<std::size_t>(put);
      continue;
    }
    if (put < 0 && errno == EINTR) continue;
    // A write that returns 0 falls through to the wait, just like EAGAIN.
    if (put < 0 && errno != EAGAIN) return kSystemCallFailed;
    const FdWaitResult wait = WaitForFd(fd_, POLLOUT, deadline);
    if (wait == FdWaitResult::TimedOut) return kTimeout;
    if (wait == FdWaitResult::Failed) return kSystemCallFailed;
  }
  return kSuccess;
}

int SerialPort::Drain() {
  if (fd_ < 0) return kPortNotOpen;
  // tcdrain has no deadline; only EINTR makes it try again.
  while (::tcdrain(fd_) != 0) {
    if (errno != EINTR) return kSystemCallFailed;
  }
  return kSuccess;
}

}  // namespace quenvar
