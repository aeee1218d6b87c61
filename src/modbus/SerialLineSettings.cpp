/*
 * Keeps a terminal's termios2 settings as 64 raw bytes and edits them through Load and Store
 * copies, so the header never names the kernel type. Read fills the bytes from a device and Write
 * sends them back. The setters change only the held copy, so a caller reads, changes, and then
 * writes. Bit rates go through BOTHER with explicit input and output speeds, so they are not
 * limited to the standard rate codes.
 */
#include "modbus/SerialLineSettings.h"

// Only the kernel's terminal definitions: glibc's <termios.h> must not be included here.
#include <asm/termbits.h>
#include <sys/ioctl.h>

#include <cstring>

namespace quenvar {

namespace {

// Load and Store copy sizeof(termios2) bytes, which must fit into the 64-byte array.
static_assert(sizeof(termios2) <= 64, "termios2 does not fit SerialLineSettings");

termios2 Load(const std::array<unsigned char, 64>& bytes) {
  termios2 settings;
  std::memcpy(&settings, bytes.data(), sizeof settings);
  return settings;
}

void Store(std::array<unsigned char, 64>& bytes, const termios2& settings) {
  std::memcpy(bytes.data(), &settings, sizeof settings);
}

}  // namespace

bool SerialLineSettings::Read(int fd) {
  termios2 settings{};
  if (::ioctl(fd, TCGETS2, &settings) != 0) return false;
  Store(bytes_, settings);
  return true;
}

bool SerialLineSettings::Write(int fd) const {
  termios2 settings = Load(bytes_);
  return ::ioctl(fd, TCSETS2, &settings) == 0;
}

void SerialLineSettings::MakeRaw() {
  termios2 t = Load(bytes_);
  t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | IGNPAR | PARMRK | INPCK | ISTRIP | INLCR | IGNCR |
                                      ICRNL | IUCLC | IXON | IXANY | IXOFF | IMAXBEL);
  t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  t.c_lflag &= ~static_cast<tcflag_t>(ISIG | ICANON | ECHO | ECHOE | ECHOK | ECHONL | IEXTEN | NOFLSH | TOSTOP);
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
  t.c_cflag |= CS8 | CREAD | CLOCAL;
  // With VMIN 1 and VTIME 0, a blocking read returns as soon as one byte is there and no
  // inter-byte timer runs.
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  Store(bytes_, t);
}

bool SerialLineSettings::SetBitRate(std::uint32_t bitRate) {
  if (bitRate == 0) return false;
  termios2 t = Load(bytes_);
  // Clears the rate codes of output and input (the input code sits IBSHIFT bits higher) and marks
  // both as BOTHER. The driver then takes c_ispeed and c_ospeed as plain numbers.
  t.c_cflag &= ~static_cast<tcflag_t>(CBAUD | (CBAUD << IBSHIFT));
  t.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
  t.c_ispeed = bitRate;
  t.c_ospeed = bitRate;
  Store(bytes_, t);
  return true;
}

// The output speed as stored; right after Read it is the speed the driver reports.
std::uint32_t SerialLineSettings::BitRate() const { return Load(bytes_).c_ospeed; }

bool SerialLineSettings::SetDataBits(int dataBits) {
  if (dataBits != 7 && dataBits != 8) return false;
  termios2 t = Load(bytes_);
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE);
  t.c_cflag |= dataBits == 7 ? CS7 : CS8;
  Store(bytes_, t);
  return true;
}

bool SerialLineSettings::SetStopBits(int stopBits) {
  if (stopBits != 1 && stopBits != 2) return false;
  termios2 t = Load(bytes_);
  if (stopBits == 2) {
    t.c_cflag |= CSTOPB;
  } else {
    t.c_cflag &= ~static_cast<tcflag_t>(CSTOPB);
  }
  Store(bytes_, t);
  return true;
}

bool SerialLineSettings::SetParity(int parity) {
  if (parity < 0 || parity > 2) return false;
  termios2 t = Load(bytes_);
  // CMSPAR is always cleared. Parity 2 therefore ends with PARENB alone, which is even parity, and
  // parity 1 adds PARODD.
  t.c_cflag &= ~static_cast<tcflag_t>(PARENB | PARODD | CMSPAR);
  t.c_iflag &= ~static_cast<tcflag_t>(INPCK);
  if (parity != 0) {
    t.c_cflag |= PARENB;
    if (parity == 1) t.c_cflag |= PARODD;
    t.c_iflag |= INPCK;
  }
  Store(bytes_, t);
  return true;
}

void SerialLineSettings::SetHardwareHandshake(bool on) {
  termios2 t = Load(bytes_);
  if (on) {
    t.c_cflag |= CRTSCTS;
  } else {
    t.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS);
  }
  Store(bytes_, t);
}

}  // namespace quenvar
