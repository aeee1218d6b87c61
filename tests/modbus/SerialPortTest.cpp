// The serial port on pseudo-terminals: how opening fails, exclusive use, the line settings
// it applies and puts back, and reads bounded by their time-out.
#include "modbus/SerialPort.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <array>

#include "PseudoTerminal.h"
#include "Unprivileged.h"
#include "modbus/SerialLineSettings.h"

namespace quenvar::test {
namespace {

// Only a name with no slash gets /dev/ in front; one with a slash, absolute or relative, is used
// as it is.
TEST(SerialPort, NamesWithoutSlashAreDevicesUnderDev) {
  EXPECT_EQ(SerialPort::DevicePath("ttyUSB0"), "/dev/ttyUSB0");
  EXPECT_EQ(SerialPort::DevicePath("ttyS1"), "/dev/ttyS1");
  EXPECT_EQ(SerialPort::DevicePath("/dev/pts/7"), "/dev/pts/7");
  EXPECT_EQ(SerialPort::DevicePath("./port"), "./port");
}

TEST(SerialPort, OpeningSomethingThatIsNoUsablePortFails) {
  struct OpenCase {
    const char* name;
    int status;
  };
  // A missing device gives kPortNotFound whether named bare, under /dev or in a missing directory;
  // /dev/null is found but fails the terminal calls, which is kSystemCallFailed.
  const OpenCase cases[] = {
      {"quenvar-no-such-port", SerialPort::kPortNotFound},
      {"/dev/quenvar-no-such-port", SerialPort::kPortNotFound},
      {"/nonexistent-dir/ttyS0", SerialPort::kPortNotFound},
      // Found under /dev, but no terminal.
      {"null", SerialPort::kSystemCallFailed},
  };
  for (const OpenCase& c : cases) {
    SerialPort port;
    EXPECT_EQ(port.Open(c.name), c.status) << c.name;
    // No failed open leaves the port open.
    EXPECT_FALSE(port.IsOpen());
  }
}

TEST(SerialPort, IsHeldExclusivelyWhileOpen) {
  PseudoTerminal terminal;
  SerialPort first;
  SerialPort second;
  ASSERT_EQ(first.Open(terminal.SlavePath()), SerialPort::kSuccess);
  // While the first object holds the device a second open is kPortInUse, and the second object
  // stays closed.
  EXPECT_EQ(second.Open(terminal.SlavePath()), SerialPort::kPortInUse);
  EXPECT_FALSE(second.IsOpen());
  first.Close();
  // Close releases the hold, so the second object can now open.
  EXPECT_EQ(second.Open(terminal.SlavePath()), SerialPort::kSuccess);
}

TEST(SerialPort, DeviceWithoutPermissionIsAccessDenied) {
  PseudoTerminal terminal;
  // Mode 0 denies access only to a process that cannot override permissions, so the open runs as
  // an unprivileged user and must give kAccessDenied.
  ASSERT_EQ(::chmod(terminal.SlavePath().c_str(), 0), 0);
  EXPECT_TRUE(HoldsAsUnprivilegedUser([&] {
    SerialPort port;
    return port.Open(terminal.SlavePath()) == SerialPort::kAccessDenied;
  }));
}

TEST(SerialPort, OpensRawAndPutsTheFoundSettingsBackOnClose) {
  PseudoTerminal terminal;
  termios before{};
  ASSERT_EQ(::tcgetattr(terminal.ControlFd(), &before), 0);
  // Canonical input, echo, CR-to-NL mapping and 4800 bit/s are set on the terminal first, so the
  // test can see both what Open changes and what Close puts back.
  before.c_lflag |= ICANON | ECHO;
  before.c_iflag |= ICRNL;
  ::cfsetspeed(&before, B4800);
  ASSERT_EQ(::tcsetattr(terminal.ControlFd(), TCSANOW, &before), 0);

  SerialPort port;
  ASSERT_EQ(port.Open(terminal.SlavePath()), SerialPort::kSuccess);
  termios open{};
  ASSERT_EQ(::tcgetattr(terminal.ControlFd(), &open), 0);
  // Open leaves the line raw: no line editing, echo or signal characters, no CR mapping or
  // XON/XOFF, eight data bits, no parity, one stop bit and no RTS/CTS.
  EXPECT_EQ(open.c_lflag & (ICANON | ECHO | ISIG), 0u);
  EXPECT_EQ(open.c_iflag & (ICRNL | IXON), 0u);
  EXPECT_EQ(open.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(open.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
  SerialLineSettings line;
  ASSERT_TRUE(line.Read(terminal.ControlFd()));
  // Open sets 9600 bit/s, not the 4800 it found.
  EXPECT_EQ(line.BitRate(), 9600u);

  // Bytes pass unchanged once the port is raw.
  terminal.Write({'\r', 0x03, 0x11, 0x00, 0xFF});
  std::array<std::uint8_t, 5> got{};
  ASSERT_EQ(port.Read(got.data(), got.size(), 300), SerialPort::kSuccess);
  EXPECT_EQ(got, (std::array<std::uint8_t, 5>{'\r', 0x03, 0x11, 0x00, 0xFF}));

  // Reconfiguring to 64800 before Close shows that Close restores the settings found at Open, not
  // the last ones applied.
  ASSERT_EQ(port.Configure(64800, 8, 1, 0, 0), SerialPort::kSuccess);
  port.Close();
  termios after{};
  ASSERT_EQ(::tcgetattr(terminal.ControlFd(), &after), 0);
  EXPECT_EQ(after.c_lflag & (ICANON | ECHO), before.c_lflag & (ICANON | ECHO));
  EXPECT_EQ(after.c_iflag & ICRNL, static_cast<tcflag_t>(ICRNL));
  EXPECT_EQ(::cfgetospeed(&after), static_cast<speed_t>(B4800));
}

TEST(SerialPort, AppliesLineSettings) {
  struct SettingsCase {
    std::uint32_t bitRate;
    int dataBits;
    int stopBits;
    int parity;
    int flowControl;
    tcflag_t flags;  // expected among CSTOPB, PARODD, CRTSCTS
  };
  // A pseudo-terminal keeps 8 data bits and clears PARENB whatever is set, so the character
  // size and the parity bit itself cannot be observed here; odd parity and the parity check
  // can.
  const SettingsCase cases[] = {
      {50, 8, 1, 0, 0, 0},
      {300, 7, 2, 2, 0, CSTOPB},
      {9600, 8, 1, 1, 0, PARODD},
      {64800, 8, 2, 0, 1, CSTOPB | CRTSCTS},
      {115200, 8, 1, 2, 0, 0},
      {250000, 8, 1, 0, 0, 0},
      {1000000, 8, 1, 0, 0, 0},
  };
  // One open port is reconfigured case by case, and the flags of a previous case must not remain:
  // 64800 sets CSTOPB and CRTSCTS, 115200 right after expects neither.
  PseudoTerminal terminal;
  SerialPort port;
  ASSERT_EQ(port.Open(terminal.SlavePath()), SerialPort::kSuccess);
  for (const SettingsCase& c : cases) {
    SCOPED_TRACE(c.bitRate);
    ASSERT_EQ(port.Configure(c.bitRate, c.dataBits, c.stopBits, c.parity, c.flowControl), SerialPort::kSuccess);
    SerialLineSettings line;
    ASSERT_TRUE(line.Read(terminal.ControlFd()));
    // The bit rate reads back exactly, including the nonstandard 64800 and 250000.
    EXPECT_EQ(line.BitRate(), c.bitRate);
    termios applied{};
    ASSERT_EQ(::tcgetattr(terminal.ControlFd(), &applied), 0);
    EXPECT_EQ(applied.c_cflag & (CSTOPB | PARODD | CRTSCTS), c.flags);
    // Input parity checking is on for parity 1 and 2 and off for 0; parity 1 also sets PARODD,
    // parity 2 does not.
    EXPECT_EQ((applied.c_iflag & INPCK) != 0, c.parity != 0);
    // Handshake mode follows flow control 1, which also sets CRTSCTS.
    EXPECT_EQ(port.IsHandshakeMode(), c.flowControl == 1);
  }
}

TEST(SerialPort, RefusesSettingsOutsideItsRange) {
  struct RefusedCase {
    std::uint32_t bitRate;
    int dataBits;
    int stopBits;
    int parity;
    int flowControl;
  };
  // Bit rate 0, data bits 6 or 9, stop bits 0 or 3, parity outside 0 to 2 and flow control 2 are
  // each refused.
  const RefusedCase cases[] = {
      {0, 8, 1, 0, 0}, {9600, 6, 1, 0, 0}, {9600, 9, 1, 0, 0}, {9600, 8, 0, 0, 0},
      {9600, 8, 3, 0, 0}, {9600, 8, 1, 3, 0}, {9600, 8, 1, -1, 0}, {9600, 8, 1, 0, 2},
  };
  PseudoTerminal terminal;
  SerialPort port;
  // Configure before Open is kPortNotOpen.
  EXPECT_EQ(port.Configure(9600, 8, 1, 0, 0), SerialPort::kPortNotOpen);
  ASSERT_EQ(port.Open(terminal.SlavePath()), SerialPort::kSuccess);
  for (const RefusedCase& c : cases) {
    EXPECT_EQ(port.Configure(c.bitRate, c.dataBits, c.stopBits, c.parity, c.flowControl),
              SerialPort::kSettingsRefused)
        << c.bitRate << " " << c.dataBits << " " << c.stopBits << " " << c.parity << " " << c.flowControl;
  }
}

TEST(SerialPort, ReadsAndWritesAreBoundedAndReportAClosedOrHungUpPort) {
  PseudoTerminal terminal;
  SerialPort port;
  std::array<std::uint8_t, 4> data{};
  // On a closed port Read, Write and Purge report kPortNotOpen.
  EXPECT_EQ(port.Read(data.data(), data.size(), 10), SerialPort::kPortNotOpen);
  EXPECT_EQ(port.Write(data.data(), data.size(), 10), SerialPort::kPortNotOpen);
  EXPECT_EQ(port.Purge(), SerialPort::kPortNotOpen);
  ASSERT_EQ(port.Open(terminal.SlavePath()), SerialPort::kSuccess);

  terminal.Write({1, 2});
  // Two bytes are waiting but four are asked for: the read waits out its 100 ms and gives
  // kTimeout, so a read succeeds only with the full count.
  EXPECT_EQ(port.Read(data.data(), data.size(), 100), SerialPort::kTimeout);
  // Asking for zero bytes succeeds at once.
  EXPECT_EQ(port.Read(data.data(), 0, 100), SerialPort::kSuccess);

  const std::array<std::uint8_t, 3> frame{7, 8, 9};
  ASSERT_EQ(port.Write(frame.data(), frame.size(), 100), SerialPort::kSuccess);
  // Drain returns once the written bytes have left, so the controlling end can read all three.
  EXPECT_EQ(port.Drain(), SerialPort::kSuccess);
  EXPECT_EQ(terminal.ReadExact(3, 300), (Bytes{7, 8, 9}));

  terminal.CloseControl();
  // After the hang-up both Read and Write fail with kSystemCallFailed instead of timing out.
  EXPECT_EQ(port.Read(data.data(), data.size(), 100), SerialPort::kSystemCallFailed);
  EXPECT_EQ(port.Write(frame.data(), frame.size(), 100), SerialPort::kSystemCallFailed);
}

}  // namespace
}  // namespace quenvar::test
