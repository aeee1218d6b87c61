// The RTU transport on a pseudo-terminal: opening, framing and CRC, the wait for a quiet
// line, and which failures are retried.
#include "modbus/MbusRtuMasterProtocol.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <vector>

#include "MasterOnWire.h"
#include "PseudoTerminal.h"
#include "ScriptedSlave.h"
#include "Unprivileged.h"
#include "modbus/MbusResult.h"
#include "modbus/SerialPort.h"

namespace quenvar::test {
namespace {

// Function 3 (read holding registers) for unit 1, from address 0, two registers; RtuFrame appends
// the CRC, as the frame test below checks.
const Bytes kReadTwoRequest = RtuFrame(1, {0x03, 0x00, 0x00, 0x00, 0x02});
// The matching reply: byte count 4, then the registers 0x000A and 0x000B, which the tests read
// back as 10 and 11.
const Bytes kReadTwoReply = RtuFrame(1, {0x03, 0x04, 0x00, 0x0A, 0x00, 0x0B});

// Reads two registers from reference 1 of unit 1 and returns the result code; a caller that passes
// no array gets the values in a local array that is thrown away.
int ReadTwo(MbusMasterFunctions& master, std::array<std::uint16_t, 2>* values = nullptr) {
  std::array<std::uint16_t, 2> ignored{};
  return master.ReadHoldingRegisters(1, 1, values ? *values : ignored);
}

// Spoils a valid frame's checksum by exchanging its two CRC bytes, which keeps the length and
// every other byte as they were.
Bytes WithSwappedCrc(Bytes frame) {
  std::swap(frame[frame.size() - 1], frame[frame.size() - 2]);
  return frame;
}

TEST(MbusRtuMasterProtocol, SilenceIntervalIsFourCharactersAndAtLeastOneMillisecond) {
  // Each expected value equals 44000 divided by the bit rate, rounded to the nearest millisecond
  // and raised to at least 1: 300 gives 146.7 → 147, 19200 gives 2.29 → 2, 115200 gives 0.38 → 1.
  const std::pair<long, int> cases[] = {{300, 147}, {1200, 37}, {9600, 5}, {19200, 2},
                                        {38400, 1}, {115200, 1}, {1000000, 1}};
  for (const auto& [bitRate, silenceMs] : cases) {
    EXPECT_EQ(MbusRtuMasterProtocol::SilenceIntervalMs(bitRate), silenceMs) << bitRate;
  }
}

TEST(MbusRtuMasterProtocol, FramesCarryTheModbusCrcLowByteFirst) {
  // Published examples of complete RTU frames.
  const Bytes examples[] = {
      {0x01, 0x03, 0x00, 0x00, 0x00, 0x0A, 0xC5, 0xCD},
      {0x11, 0x03, 0x00, 0x6B, 0x00, 0x03, 0x76, 0x87},
  };
  for (const Bytes& frame : examples) {
    // The CRC covers everything but its own two bytes; the frame carries its low byte first, then
    // the high byte.
    const std::uint16_t crc = MbusRtuMasterProtocol::Crc16(std::span(frame).first(frame.size() - 2));
    EXPECT_EQ(crc & 0xFF, frame[frame.size() - 2]);
    EXPECT_EQ(crc >> 8, frame[frame.size() - 1]);
    // RtuFrame, given only the unit and the PDU, must rebuild the published frame byte for byte.
    EXPECT_EQ(RtuFrame(frame[0], Bytes(frame.begin() + 1, frame.end() - 2)), frame);
  }

  MasterOnWire wire(Transport::Rtu, 50);
  // Reading ten values from reference 1 must put exactly examples[0] on the line: unit 1, function
  // 3, address 0 (the reference minus one) and count 10. The slave never answers, so the read ends
  // in ReplyTimeout and Finish returns the bytes it received.
  ScriptedSlave slave(wire.Link(), {{examples[0], {}}});
  std::array<std::uint16_t, 10> values{};
  EXPECT_EQ(wire.Master().ReadHoldingRegisters(1, 1, values), MbusResult::ReplyTimeout);
  EXPECT_EQ(slave.Finish(), std::vector<Bytes>{examples[0]});
}

TEST(MbusRtuMasterProtocol, OpeningRefusesWhatRtuCannotUseAndReportsWhyAPortWillNotOpen) {
  PseudoTerminal terminal;
  MbusRtuMasterProtocol master;
  // Seven data bits are refused here, although SerialPort::Configure accepts 7.
  EXPECT_EQ(master.OpenSerial(terminal.SlavePath(), 9600, 7, 1, 0), MbusResult::IllegalArgument);
  // A bit rate of zero or below is refused as well.
  EXPECT_EQ(master.OpenSerial(terminal.SlavePath(), 0), MbusResult::IllegalArgument);
  EXPECT_EQ(master.OpenSerial(terminal.SlavePath(), -9600), MbusResult::IllegalArgument);
  // Refused settings leave the port closed, not half open.
  EXPECT_EQ(master.OpenSerial(terminal.SlavePath(), 9600, 8, 3, 0), MbusResult::IllegalArgument);
  // Parity 5 is out of range, like the 3 stop bits above.
  EXPECT_EQ(master.OpenSerial(terminal.SlavePath(), 9600, 8, 1, 5), MbusResult::IllegalArgument);
  EXPECT_FALSE(master.IsOpen());
  // None of these kept the port.
  SerialPort other;
  ASSERT_EQ(other.Open(terminal.SlavePath()), SerialPort::kSuccess);
  // While another SerialPort holds the device exclusively the result is PortAlreadyOpen, not the
  // general OpenError below.
  EXPECT_EQ(master.OpenSerial(terminal.SlavePath(), 9600), MbusResult::PortAlreadyOpen);
  other.Close();

  // A name without a slash is looked up under /dev; a device that is missing and one that exists
  // but is no terminal both come back as OpenError.
  EXPECT_EQ(master.OpenSerial("quenvar-no-such-port", 9600), MbusResult::OpenError);
  EXPECT_EQ(master.OpenSerial("/dev/null", 9600), MbusResult::OpenError);
  std::array<std::uint16_t, 1> values{};
  // After every refused or failed open the master is still closed, so a request is IllegalState
  // instead of an attempt on the line.
  EXPECT_EQ(master.ReadHoldingRegisters(1, 1, values), MbusResult::IllegalState);

  // Eight data bits, two stop bits and parity 2 are accepted; at 19200 bit/s the silence interval
  // is 2 ms, as in the table above.
  ASSERT_EQ(master.OpenSerial(terminal.SlavePath(), 19200, 8, 2, 2), MbusResult::Success);
  EXPECT_TRUE(master.IsOpen());
  EXPECT_EQ(master.GetSilenceInterval(), 2);
  // A second open on an already open master is IllegalState, which differs from PortAlreadyOpen
  // for a device held by another object.
  EXPECT_EQ(master.OpenSerial(terminal.SlavePath(), 9600), MbusResult::IllegalState);
  master.Close();
  EXPECT_FALSE(master.IsOpen());
  // Close released the device, so another SerialPort can take it again.
  EXPECT_EQ(other.Open(terminal.SlavePath()), SerialPort::kSuccess);
}

TEST(MbusRtuMasterProtocol, PortWithoutPermissionIsNoAccess) {
  PseudoTerminal terminal;
  // Mode 0 clears every permission bit, but a privileged process could still open the device, so
  // the open is tried as an unprivileged user and must give PortNoAccess.
  ASSERT_EQ(::chmod(terminal.SlavePath().c_str(), 0), 0);
  EXPECT_TRUE(HoldsAsUnprivilegedUser([&] {
    MbusRtuMasterProtocol master;
    return master.OpenSerial(terminal.SlavePath(), 9600) == MbusResult::PortNoAccess;
  }));
}

// Failures of one attempt, how many attempts the retry count allows, and what the caller
// gets at the end.
TEST(MbusRtuMasterProtocol, RetriesChecksumFramingAndTimeoutFailuresOnly) {
  // One scripted case: with retryCount N the master makes at most N + 1 attempts, and replies
  // lists exactly the attempts the slave should see.
  struct RetryCase {
    const char* name;
    int retryCount;
    std::vector<Bytes> replies;  // one per attempt the slave sees
    int result;
  };
  // The good reply's PDU sent from unit 2, so only the address is wrong; the master takes it as
  // InvalidFrame and retries.
  const Bytes otherUnit = RtuFrame(2, {0x03, 0x04, 0x00, 0x0A, 0x00, 0x0B});
  // Checksum errors, replies from another unit and timeouts are retried until a good reply or the
  // last attempt; an exception reply or a byte count that does not match the data ends the read at
  // once. For example, the first case allows 3 attempts, all three see a swapped CRC, and the
  // result is ChecksumError.
  const std::vector<RetryCase> cases = {
      {"swapped CRC, every attempt", 2, {WithSwappedCrc(kReadTwoReply), WithSwappedCrc(kReadTwoReply),
                                         WithSwappedCrc(kReadTwoReply)}, MbusResult::ChecksumError},
      {"swapped CRC, then good", 1, {WithSwappedCrc(kReadTwoReply), kReadTwoReply}, MbusResult::Success},
      {"reply from another unit", 1, {otherUnit, otherUnit}, MbusResult::InvalidFrame},
      {"no reply", 1, {{}, {}}, MbusResult::ReplyTimeout},
      {"reply cut after its header", 0, {Bytes(kReadTwoReply.begin(), kReadTwoReply.begin() + 5)},
       MbusResult::ReplyTimeout},
      {"exception 3 at once", 3, {RtuFrame(1, {0x83, 0x03})}, MbusResult::IllegalDataValue},
      {"exception with a bad CRC", 1, {WithSwappedCrc(RtuFrame(1, {0x83, 0x02})), RtuFrame(1, {0x83, 0x02})},
       MbusResult::IllegalDataAddress},
      {"byte count does not fit: not retried", 2, {RtuFrame(1, {0x03, 0x02, 0x00, 0x0A, 0x00, 0x0B})},
       MbusResult::InvalidReply},
  };
  for (const RetryCase& c : cases) {
    SCOPED_TRACE(c.name);
    MasterOnWire wire(Transport::Rtu, 100, c.retryCount);
    std::vector<SlaveStep> steps;
    for (const Bytes& reply : c.replies) steps.push_back({kReadTwoRequest, reply});
    ScriptedSlave slave(wire.Link(), steps);
    std::array<std::uint16_t, 2> values{};
    EXPECT_EQ(ReadTwo(wire.Master(), &values), c.result);
    // A failed read leaves the destination at zero; only a success writes 10 into it.
    EXPECT_EQ(values[0], c.result == MbusResult::Success ? 10 : 0);
    // One identical request per scripted reply shows how many attempts were made.
    EXPECT_EQ(slave.Finish(), std::vector<Bytes>(c.replies.size(), kReadTwoRequest));
    // Nothing more arrives within 20 ms, so no attempt followed beyond the scripted ones.
    EXPECT_TRUE(wire.Link().Drain(20).empty()) << "no further attempt";
    // None of these failures closes the port.
    EXPECT_TRUE(wire.Master().IsOpen());
  }
}

TEST(MbusRtuMasterProtocol, BytesLeftOnTheLineDoNotSpoilTheNextReply) {
  MasterOnWire wire(Transport::Rtu);
  // Four trailing bytes that look like the start of another unit-1 function-3 reply; taken as the
  // head of the next reply they would spoil that read.
  const Bytes trailing{0x01, 0x03, 0x02, 0xFF};
  ScriptedSlave slave(wire.Link(), {{kReadTwoRequest, Concat({kReadTwoReply, trailing})},
                                    {kReadTwoRequest, RtuFrame(1, {0x03, 0x04, 0x00, 0x0C, 0x00, 0x0D})}});
  std::array<std::uint16_t, 2> values{};
  EXPECT_EQ(ReadTwo(wire.Master(), &values), MbusResult::Success);
  EXPECT_EQ(ReadTwo(wire.Master(), &values), MbusResult::Success);
  // The second read yields the new values 0x0C and 0x0D, so the leftover bytes were not mixed into
  // its reply.
  EXPECT_EQ(values, (std::array<std::uint16_t, 2>{0x0C, 0x0D}));
  EXPECT_EQ(slave.Finish().size(), 2u);
}

TEST(MbusRtuMasterProtocol, BusyLineDelaysTheRequestUntilItIsQuiet) {
  // At 300 bit/s the line must be quiet for 147 ms; the slave sends a byte every 2 ms.
  PseudoTerminal terminal;
  MbusRtuMasterProtocol master;
  // Timeout 2000 ms leaves room for the 300 ms of noise, the 147 ms of silence after it and the
  // reply.
  ASSERT_EQ(master.SetTimeout(2000), MbusResult::Success);
  ASSERT_EQ(master.OpenSerial(terminal.SlavePath(), 300), MbusResult::Success);
  SlaveStep step{kReadTwoRequest, kReadTwoReply};
  // Noise lasts 300 ms, longer than the silence interval, so the line offers no quiet gap long
  // enough until it stops.
  step.noiseMs = 300;
  ScriptedSlave slave(terminal, {step});
  // Waiting for the first noise byte makes sure the line is already busy when the read starts.
  slave.AwaitNoise();
  EXPECT_EQ(ReadTwo(master), MbusResult::Success);
  EXPECT_EQ(slave.Finish(), std::vector<Bytes>{kReadTwoRequest});
  // No request byte was read while the noise lasted: the master held the request back until the
  // line was quiet.
  EXPECT_FALSE(slave.RequestDuringNoise());
}

TEST(MbusRtuMasterProtocol, LineThatNeverQuietensIsASendTimeout) {
  PseudoTerminal terminal;
  MbusRtuMasterProtocol master;
  // With 60 s of noise the line is never quiet for 147 ms, so the read fails with SendTimeout even
  // with two retries allowed.
  ASSERT_EQ(master.SetTimeout(300), MbusResult::Success);
  ASSERT_EQ(master.SetRetryCount(2), MbusResult::Success);
  ASSERT_EQ(master.OpenSerial(terminal.SlavePath(), 300), MbusResult::Success);
  SlaveStep step{kReadTwoRequest, kReadTwoReply};
  step.noiseMs = 60000;
  ScriptedSlave slave(terminal, {step});
  slave.AwaitNoise();
  EXPECT_EQ(ReadTwo(master), MbusResult::SendTimeout);
  // Stop ends the noise and makes the slave leave its script, so Finish does not wait out the 60
  // s.
  slave.Stop();
  slave.Finish();
  EXPECT_FALSE(slave.RequestDuringNoise());
}

TEST(MbusRtuMasterProtocol, HungUpLineIsAnIoError) {
  MasterOnWire wire(Transport::Rtu);
  ASSERT_EQ(wire.OpenResult(), MbusResult::Success);
  // Closing the controlling end hangs the line up, and the master's next request gives IoError.
  static_cast<PseudoTerminal&>(wire.Link()).CloseControl();
  EXPECT_EQ(ReadTwo(wire.Master()), MbusResult::IoError);
  // An I/O error leaves the master open.
  EXPECT_TRUE(wire.Master().IsOpen());
}

TEST(MbusRtuMasterProtocol, CountsRequestsAndGoodReplies) {
  // The first reply fails its CRC and the single retry succeeds: two requests went out for one
  // call and one good reply came back, so RequestCount counts attempts.
  MasterOnWire wire(Transport::Rtu, 100, 1);
  ScriptedSlave slave(wire.Link(), {{kReadTwoRequest, WithSwappedCrc(kReadTwoReply)},
                                    {kReadTwoRequest, kReadTwoReply}});
  EXPECT_EQ(ReadTwo(wire.Master()), MbusResult::Success);
  slave.Finish();
  EXPECT_EQ(wire.Master().RequestCount(), 2u);
  EXPECT_EQ(wire.Master().SuccessCount(), 1u);
}

}  // namespace
}  // namespace quenvar::test
