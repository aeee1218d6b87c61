// The TCP transport on loopback connections: connecting, the MBAP header, what a reply
// may and may not differ in, stale input, and retries on a fresh connection.
#include "modbus/MbusTcpMasterProtocol.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <vector>

#include "LoopbackServer.h"
#include "MasterOnWire.h"
#include "ScriptedSlave.h"
#include "modbus/MbusResult.h"

namespace quenvar::test {
namespace {

// Function 3 from address 0 for two registers, the same read as in the RTU tests, here without
// unit or CRC.
const Bytes kReadTwoPdu{0x03, 0x00, 0x00, 0x00, 0x02};
// Reply PDU with byte count 4 and the registers 0x000A and 0x000B.
const Bytes kTwoRegistersPdu{0x03, 0x04, 0x00, 0x0A, 0x00, 0x0B};
// TcpFrame puts the MBAP header with unit 1 in front of the PDU; the master's request must equal
// this frame byte for byte, header included.
const Bytes kReadTwoRequest = TcpFrame(1, kReadTwoPdu);

// Reads two registers from reference 1 of unit 1 and returns the result code; without an array the
// values go to a local one that is thrown away.
int ReadTwo(MbusMasterFunctions& master, std::array<std::uint16_t, 2>* values = nullptr) {
  std::array<std::uint16_t, 2> ignored{};
  return master.ReadHoldingRegisters(1, 1, values ? *values : ignored);
}

// A loopback port on which nobody listens.
int ClosedPort() {
  // Binding to port 0 lets the kernel choose a free loopback port, getsockname reads which one,
  // and closing the socket leaves that port with no listener, so a connect to it is refused.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

TEST(MbusTcpMasterProtocol, HostTextNamesAddressOrNameAndAnOptionalPort) {
  LoopbackServer server;
  const std::string port = std::to_string(server.Port());
  struct HostCase {
    std::string host;
    int result;
  };
  const HostCase cases[] = {
      {"127.0.0.1:" + port, MbusResult::Success},
      {"localhost:" + port, MbusResult::Success},
      {"127.0.0.1:0", MbusResult::IllegalArgument},
      {"127.0.0.1:65536", MbusResult::IllegalArgument},
      {"127.0.0.1:15o2", MbusResult::IllegalArgument},
      {"127.0.0.1:", MbusResult::IllegalArgument},
      {":" + port, MbusResult::ConnectionError},
      {"", MbusResult::ConnectionError},
      // Linux would connect 0.0.0.0 to this machine; it is no address of a device.
      {"0.0.0.0", MbusResult::ConnectionError},
      {"0.0.0.0:" + port, MbusResult::ConnectionError},
      {"127.0.0.1:" + std::to_string(ClosedPort()), MbusResult::ConnectionError},
  };
  for (const HostCase& c : cases) {
    SCOPED_TRACE(c.host);
    MbusTcpMasterProtocol master;
    ASSERT_EQ(master.SetTimeout(300), MbusResult::Success);
    EXPECT_EQ(master.OpenTcp(c.host), c.result);
    // The master is open exactly when the connect succeeded.
    EXPECT_EQ(master.IsOpen(), c.result == MbusResult::Success);
    // The host text is kept as given even when the connect failed; after IllegalArgument it is not
    // checked.
    if (c.result != MbusResult::IllegalArgument) {
      EXPECT_EQ(master.GetHost(), c.host);
    }
  }
  MbusTcpMasterProtocol master;
  ASSERT_EQ(master.OpenTcp("127.0.0.1:" + port), MbusResult::Success);
  // The port parsed from the text is the listener's.
  EXPECT_EQ(master.GetPort(), server.Port());
  // Opening again while connected is IllegalState, and after Close a request is IllegalState too.
  EXPECT_EQ(master.OpenTcp("127.0.0.1:" + port), MbusResult::IllegalState);
  master.Close();
  EXPECT_FALSE(master.IsOpen());
  EXPECT_EQ(ReadTwo(master), MbusResult::IllegalState);
}

TEST(MbusTcpMasterProtocol, UnansweredConnectionFailsWithinTheTimeout) {
  // A listener whose only queue place is taken drops further connection requests unanswered.
  LoopbackServer server(0);
  // Nonblocking, so this connect does not wait; it takes the listener's only queue place.
  const int occupant = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(server.Port()));
  ::connect(occupant, reinterpret_cast<sockaddr*>(&address), sizeof address);

  MbusTcpMasterProtocol master;
  // The 200 ms timeout must bound the connect, so it ends in ConnectionError.
  ASSERT_EQ(master.SetTimeout(200), MbusResult::Success);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(master.OpenTcp(server.Host()), MbusResult::ConnectionError);
  // Not the kernel's own connect time-out of minutes.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_FALSE(master.IsOpen());
  ::close(occupant);
}

// Replies that differ from the request in what may differ, and in what may not.
TEST(MbusTcpMasterProtocol, ReplyChecks) {
  struct ReplyCase {
    const char* name;
    Bytes reply;
    int result;
  };
  // Byte 5 is the low byte of the MBAP length field, which counts the unit byte and the PDU: 1 + 6
  // = 7 for this reply, so these two copies claim 8 and 6.
  Bytes longerLength = TcpFrame(1, kTwoRegistersPdu);
  longerLength[5] += 1;
  Bytes shorterLength = TcpFrame(1, kTwoRegistersPdu);
  shorterLength[5] -= 1;
  // An exception PDU is two bytes, so its correct length is 3; this copy claims 9.
  Bytes exceptionLength = TcpFrame(1, {0x83, 0x02});
  exceptionLength[5] = 9;
  // Byte 3 is the low byte of the protocol id, which the Modbus standard sets to 0; the master
  // accepts the reply anyway.
  Bytes otherProtocol = TcpFrame(1, kTwoRegistersPdu);
  otherProtocol[3] = 1;
  // A reply may differ in transaction id, protocol id or a unit of 0 and still be taken; another
  // unit or function is InvalidFrame, a length field that does not fit the PDU is InvalidReply,
  // and an exception code maps to its result, 2 to IllegalDataAddress and 1 to IllegalFunction,
  // even from unit 0.
  const std::vector<ReplyCase> cases = {
      {"transaction id 5", TcpFrame(1, kTwoRegistersPdu, 5), MbusResult::Success},
      {"unit 0", TcpFrame(0, kTwoRegistersPdu), MbusResult::Success},
      {"protocol id 1", otherProtocol, MbusResult::Success},
      {"unit 2", TcpFrame(2, kTwoRegistersPdu), MbusResult::InvalidFrame},
      {"function 4", TcpFrame(1, {0x04, 0x04, 0x00, 0x0A, 0x00, 0x0B}), MbusResult::InvalidFrame},
      {"length field one more", longerLength, MbusResult::InvalidReply},
      {"length field one less", shorterLength, MbusResult::InvalidReply},
      {"exception 2", TcpFrame(1, {0x83, 0x02}), MbusResult::IllegalDataAddress},
      {"exception with a wrong length field", exceptionLength, MbusResult::InvalidReply},
      {"exception from unit 0", TcpFrame(0, {0x83, 0x01}), MbusResult::IllegalFunction},
  };
  for (const ReplyCase& c : cases) {
    SCOPED_TRACE(c.name);
    MasterOnWire wire(Transport::Tcp);
    ScriptedSlave slave(wire.Link(), {{kReadTwoRequest, c.reply}});
    std::array<std::uint16_t, 2> values{};
    EXPECT_EQ(ReadTwo(wire.Master(), &values), c.result);
    // Only a successful reply fills the values; 0x0B is the second register.
    EXPECT_EQ(values[1], c.result == MbusResult::Success ? 0x0B : 0);
    EXPECT_EQ(slave.Finish(), std::vector<Bytes>{kReadTwoRequest});
  }
}

TEST(MbusTcpMasterProtocol, RetriesOnAFreshConnectionAfterFramingAndTimeoutFailures) {
  struct RetryCase {
    const char* name;
    int retryCount;
    std::vector<Bytes> replies;  // one per attempt the slave sees
    int result;
  };
  const Bytes good = TcpFrame(1, kTwoRegistersPdu);
  const Bytes otherUnit = TcpFrame(7, kTwoRegistersPdu);
  // With retryCount N at most N + 1 attempts are made; a reply from another unit is retried like a
  // missing one, an exception reply is not.
  const std::vector<RetryCase> cases = {
      {"no reply", 2, {{}, {}, {}}, MbusResult::ReplyTimeout},
      {"another unit, then good", 1, {otherUnit, good}, MbusResult::Success},
      {"another unit every time", 1, {otherUnit, otherUnit}, MbusResult::InvalidFrame},
      {"exception 3 at once", 3, {TcpFrame(1, {0x83, 0x03})}, MbusResult::IllegalDataValue},
  };
  for (const RetryCase& c : cases) {
    SCOPED_TRACE(c.name);
    MasterOnWire wire(Transport::Tcp, 100, c.retryCount);
    std::vector<SlaveStep> steps;
    for (const Bytes& reply : c.replies) steps.push_back({kReadTwoRequest, reply});
    ScriptedSlave slave(wire.Link(), steps);
    EXPECT_EQ(ReadTwo(wire.Master()), c.result);
    EXPECT_EQ(slave.Finish(), std::vector<Bytes>(c.replies.size(), kReadTwoRequest));
    // Nothing more arrives within 30 ms, so no unscripted attempt followed.
    EXPECT_TRUE(wire.Link().Drain(30).empty()) << "no further attempt";
    // Every attempt had its own connection; a failed last one is followed by a new one.
    const bool reconnectsAfterLast = c.result != MbusResult::Success && c.result < MbusResult::ExceptionClass;
    EXPECT_EQ(static_cast<LoopbackServer&>(wire.Link()).Connections(),
              static_cast<int>(c.replies.size()) + (reconnectsAfterLast ? 1 : 0));
    // After every case the master is open, on the connection made after the last attempt where
    // there was one.
    EXPECT_TRUE(wire.Master().IsOpen());
  }
}

TEST(MbusTcpMasterProtocol, FailedReconnectionLeavesTheSocketClosed) {
  LoopbackServer server;
  MbusTcpMasterProtocol master;
  // Timeout 100 ms and one retry: the unanswered request times out, the retry needs a new
  // connection, and with nobody listening that connect fails.
  ASSERT_EQ(master.SetTimeout(100), MbusResult::Success);
  ASSERT_EQ(master.SetRetryCount(1), MbusResult::Success);
  ASSERT_EQ(master.OpenTcp(server.Host()), MbusResult::Success);
  std::uint8_t unused[1];
  server.ReadSome(unused, sizeof unused, 50);  // takes the connection
  // From here on a reconnection has nothing to connect to.
  server.StopListening();
  // The failed reconnection is IoError and leaves the master closed, so the next request is
  // IllegalState.
  EXPECT_EQ(ReadTwo(master), MbusResult::IoError);
  EXPECT_FALSE(master.IsOpen());
  EXPECT_EQ(ReadTwo(master), MbusResult::IllegalState);
}

TEST(MbusTcpMasterProtocol, PeerClosingMidReplyIsNotRetried) {
  MasterOnWire wire(Transport::Tcp, 300, 3);
  const Bytes good = TcpFrame(1, kTwoRegistersPdu);
  // The whole reply is 13 bytes, 7 of header and 6 of PDU; the slave sends only the first 10 and
  // then closes.
  SlaveStep step{kReadTwoRequest, Bytes(good.begin(), good.begin() + 10)};
  step.closeAfterReply = true;
  ScriptedSlave slave(wire.Link(), {step});
  // A peer closing in the middle of a reply gives ConnectionClosed, and although three retries are
  // allowed no second request is sent and no new connection is made.
  EXPECT_EQ(ReadTwo(wire.Master()), MbusResult::ConnectionClosed);
  EXPECT_EQ(slave.Finish().size(), 1u);
  EXPECT_TRUE(wire.Link().Drain(30).empty());
  EXPECT_EQ(static_cast<LoopbackServer&>(wire.Link()).Connections(), 1);
}

TEST(MbusTcpMasterProtocol, PeerThatHasClosedBeforeTheRequestIsReported) {
  MasterOnWire wire(Transport::Tcp, 300, 3);
  SlaveStep step{kReadTwoRequest, TcpFrame(1, kTwoRegistersPdu)};
  step.closeAfterReply = true;
  ScriptedSlave slave(wire.Link(), {step});
  // The first read is answered before the peer closes; the next request meets the closed
  // connection and is reported as ConnectionClosed.
  EXPECT_EQ(ReadTwo(wire.Master()), MbusResult::Success);
  slave.Finish();
  EXPECT_EQ(ReadTwo(wire.Master()), MbusResult::ConnectionClosed);
}

TEST(MbusTcpMasterProtocol, BytesAfterACompleteReplyAreDroppedBeforeTheNextRequest) {
  MasterOnWire wire(Transport::Tcp);
  // A late duplicate of an earlier reply rides behind the first one.
  const Bytes stale = TcpFrame(1, {0x03, 0x04, 0x0E, 0xEE, 0x0E, 0xEE});
  // The stale frame carries 0x0EEE in both registers; read as the answer to the second request, it
  // would replace 0x0C and 0x0D.
  ScriptedSlave slave(wire.Link(), {{kReadTwoRequest, Concat({TcpFrame(1, kTwoRegistersPdu), stale})},
                                    {kReadTwoRequest, TcpFrame(1, {0x03, 0x04, 0x00, 0x0C, 0x00, 0x0D})}});
  std::array<std::uint16_t, 2> values{};
  EXPECT_EQ(ReadTwo(wire.Master(), &values), MbusResult::Success);
  EXPECT_EQ(values, (std::array<std::uint16_t, 2>{0x0A, 0x0B}));
  EXPECT_EQ(ReadTwo(wire.Master(), &values), MbusResult::Success);
  EXPECT_EQ(values, (std::array<std::uint16_t, 2>{0x0C, 0x0D}));
  EXPECT_EQ(slave.Finish().size(), 2u);
  // The stale bytes were dropped on the same connection, without a reconnect.
  EXPECT_EQ(static_cast<LoopbackServer&>(wire.Link()).Connections(), 1);
}

TEST(MbusTcpMasterProtocol, ReplyTrickledInPiecesIsAssembled) {
  MasterOnWire wire(Transport::Tcp);
  const Bytes reply = TcpFrame(1, kTwoRegistersPdu);
  SlaveStep first{kReadTwoRequest, Bytes(reply.begin(), reply.begin() + 3)};
  // The later pieces expect no request and are each sent after 20 ms, so the 13-byte reply arrives
  // as 3, 6 and 4 bytes.
  SlaveStep second{{}, Bytes(reply.begin() + 3, reply.begin() + 9), 20};
  SlaveStep third{{}, Bytes(reply.begin() + 9, reply.end()), 20};
  ScriptedSlave slave(wire.Link(), {first, second, third});
  std::array<std::uint16_t, 2> values{};
  // The master keeps reading across the gaps and returns the whole reply.
  EXPECT_EQ(ReadTwo(wire.Master(), &values), MbusResult::Success);
  EXPECT_EQ(values, (std::array<std::uint16_t, 2>{0x0A, 0x0B}));
}

}  // namespace
}  // namespace quenvar::test
