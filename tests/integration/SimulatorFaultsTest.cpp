// The simulator as a misbehaving or dying filter, and as a server: each fault option seen
// through our own master, several clients, other unit addresses, broadcasts, malformed
// traffic, its command line and how it stops.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>

#include "SimMaster.h"
#include "TestSupport.h"
#include "modbus/MbusRtuSlaveFramer.h"

namespace quenvar::test {
namespace {

// Reads two registers starting at `reference` and returns only the result code. A register is
// covered only if it is `reference` or `reference + 1`.
int ReadOne(MbusMasterFunctions& master, int unit = 1, int reference = 1000) {
  std::array<std::uint16_t, 2> values{};
  return master.ReadHoldingRegisters(unit, reference, values);
}

class SimulatorFaults : public ::testing::TestWithParam<Transport> {
 protected:
  // A simulator serving the transport under test with `options` as well.
  std::unique_ptr<SimProcess> Start(std::vector<std::string> options) {
    // The transport flag always comes first. For TCP it is followed by port "0", which leaves the
    // choice of port to the system, and then the caller's options.
    options.insert(options.begin(), GetParam() == Transport::Tcp ? "--tcp" : "--rtu");
    if (GetParam() == Transport::Tcp) options.insert(options.begin() + 1, "0");
    return std::make_unique<SimProcess>(options);
  }
};

TEST_P(SimulatorFaults, DelayedRepliesTimeOutOnlyForAnImpatientMaster) {
  // The 300 ms delay lies between the two masters' values below: 3000 waits long enough for it, 50
  // does not.
  auto sim = Start({"--delay", "300"});
  auto patient = OpenMaster(*sim, GetParam(), 3000);
  ASSERT_TRUE(patient);
  EXPECT_EQ(ReadOne(*patient), 0);
  // The patient master is released before the impatient one opens, so only one master is talking
  // to the simulator at a time.
  patient.reset();
  auto impatient = OpenMaster(*sim, GetParam(), 50);
  ASSERT_TRUE(impatient);
  EXPECT_EQ(ReadOne(*impatient), MbusResult::ReplyTimeout);
}

TEST_P(SimulatorFaults, EveryNthReplyIsDroppedAndARetryGetsThrough) {
  // With every second reply dropped, the first and third reads below are answered and the second
  // times out.
  auto sim = Start({"--drop-every", "2"});
  auto master = OpenMaster(*sim, GetParam(), 100);
  ASSERT_TRUE(master);
  EXPECT_EQ(ReadOne(*master), 0);
  EXPECT_EQ(ReadOne(*master), MbusResult::ReplyTimeout);
  EXPECT_EQ(ReadOne(*master), 0);
  master.reset();
  // Since every second reply goes missing, one retry always reaches an answered request. That
  // means all four reads succeed no matter where the drop count stands.
  auto retrying = OpenMaster(*sim, GetParam(), 100, 1);
  ASSERT_TRUE(retrying);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(ReadOne(*retrying), 0) << i;
}

TEST_P(SimulatorFaults, ChosenRegistersAnswerWithChosenExceptions) {
  // Each option pairs a register or coil with an exception code. Only requests that touch that
  // address get the exception, as the cases below check.
  auto sim = Start({"--exception", "1002:4", "--exception", "60030:6", "--exception", "53:1"});
  auto master = OpenMaster(*sim, GetParam());
  ASSERT_TRUE(master);
  // Reading 1000 covers 1000 and 1001, so it misses 1002. Reading 1001 covers 1001 and 1002, which
  // gives exception 4.
  EXPECT_EQ(ReadOne(*master, 1, 1000), 0);
  EXPECT_EQ(ReadOne(*master, 1, 1001), MbusResult::SlaveDeviceFailure);
  // Exception 6 is compared as the exception class plus the raw code.
  EXPECT_EQ(WriteWord(*master, 1, 60030, 0), MbusResult::ExceptionClass + 6);
  EXPECT_EQ(master->WriteCoil(1, 53, true), MbusResult::IllegalFunction);
  std::array<std::uint8_t, 102> objects{};
  // Device identification touches none of the chosen addresses, so it is answered normally.
  EXPECT_EQ(master->ReadDeviceIdentification(1, 0, objects), 0);
}

TEST_P(SimulatorFaults, StrictAnswersUnoccupiedRegistersWithException2) {
  auto sim = Start({"--strict"});
  auto master = OpenMaster(*sim, GetParam());
  ASSERT_TRUE(master);
  // Register 500 is unoccupied in the served table, while 1000 holds a measured value.
  EXPECT_EQ(ReadOne(*master, 1, 500), MbusResult::IllegalDataAddress);
  EXPECT_EQ(ReadOne(*master, 1, 1000), 0);
}

TEST_P(SimulatorFaults, OnlyItsOwnUnitIsAnsweredAndBroadcastsAreCarriedOut) {
  auto sim = Start({"--unit", "7"});
  auto master = OpenMaster(*sim, GetParam(), 100);
  ASSERT_TRUE(master);
  // A request for unit 1 is silently ignored rather than refused, so the master waits out its 100
  // and reports a timeout.
  EXPECT_EQ(ReadOne(*master, 1), MbusResult::ReplyTimeout);
  EXPECT_EQ(ReadOne(*master, 7), 0);
  // The slave address parameter shows the unit served.
  EXPECT_EQ(ReadWord(*master, 7, 2064), 7);
  const std::uint16_t primary = 750;
  // Unit 0 is the broadcast address. It gets no reply, yet the write still has to take effect, as
  // the read-back after the pause shows.
  EXPECT_EQ(master->WriteRegisters(0, 2220, std::span(&primary, 1)), 0);
  // The turnaround a master leaves after a broadcast before it sends again; on a
  // pseudo-terminal its purge would otherwise discard the broadcast before it is read.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(ReadWord(*master, 7, 2220), primary);
}

TEST_P(SimulatorFaults, AKilledSimulatorLeavesTheMasterWithAnError) {
  auto sim = Start({});
  auto master = OpenMaster(*sim, GetParam(), 200);
  ASSERT_TRUE(master);
  ASSERT_EQ(ReadOne(*master), 0);
  // After the kill, the master may either wait in vain or find its line or socket broken,
  // depending on the transport. The check below therefore accepts either a timeout or any result
  // with the I/O error class bit set.
  sim->Kill();
  EXPECT_FALSE(sim->IsRunning());
  const int result = ReadOne(*master);
  EXPECT_TRUE(result == MbusResult::ReplyTimeout || (result & MbusResult::IoErrorClass)) << result;
}

TEST_P(SimulatorFaults, MalformedTrafficIsSurvivedAndTheNextMasterIsServed) {
  auto sim = Start({});
  // A fixed seed per transport makes each run send the same garbage.
  std::mt19937 random(GetParam() == Transport::Tcp ? 1 : 2);
  if (GetParam() == Transport::Tcp) {
    const std::string endpoint = sim->TcpEndpoint();
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(std::stoi(endpoint.substr(endpoint.rfind(':') + 1))));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Each of the 20 connections carries 50 frames with random PDUs of 1 to 40 bytes. About one
    // frame in 30 declares a random length from 0 to 999 instead of the true PDU length plus one.
    for (int connection = 0; connection < 20; ++connection) {
      const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
      // Frames with random PDUs, some with headers no frame can have.
      std::vector<std::uint8_t> stream;
      for (int frame = 0; frame < 50; ++frame) {
        const std::size_t pdu = 1 + random() % 40;
        const std::size_t length = random() % 30 == 0 ? random() % 1000 : pdu + 1;
        // The header has a transaction id equal to the frame index, a protocol id that is nonzero
        // in about one frame in 20, the declared length, and unit 1.
        const std::uint8_t header[] = {0, static_cast<std::uint8_t>(frame), 0, static_cast<std::uint8_t>(random() % 20 == 0),
                                       static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length), 1};
        stream.insert(stream.end(), header, header + 7);
        const std::uint8_t functions[] = {3, 4, 5, 16, 20, 43};
        // Half the function codes come from a list of real ones so that some requests reach the
        // handlers; the other half are random bytes.
        stream.push_back(random() % 2 ? functions[random() % 6] : static_cast<std::uint8_t>(random()));
        for (std::size_t i = 1; i < pdu; ++i) stream.push_back(static_cast<std::uint8_t>(random()));
      }
      ::send(fd, stream.data(), stream.size(), MSG_NOSIGNAL);
      // Every reply is a well-formed frame until the simulator closes a broken stream.
      std::vector<std::uint8_t> replies;
      for (;;) {
        pollfd entry{fd, POLLIN, 0};
        // Replies are collected until 200 ms pass with nothing to read, or until the simulator
        // closes the connection.
        if (::poll(&entry, 1, 200) <= 0) break;
        std::uint8_t chunk[4096];
        const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
        if (got <= 0) break;
        replies.insert(replies.end(), chunk, chunk + got);
      }
      // The replies must fit together as back-to-back frames. Each has a zero protocol id and a
      // length from 3 to 254, and takes up 6 header bytes plus that length. For example, a length
      // of 5 moves `at` forward by 11, and the last frame has to end inside the buffer.
      for (std::size_t at = 0; at + 7 <= replies.size();) {
        const std::size_t length = static_cast<std::size_t>(replies[at + 4] << 8 | replies[at + 5]);
        ASSERT_GE(length, 3u);
        ASSERT_LE(length, 254u);
        ASSERT_EQ(replies[at + 2] | replies[at + 3], 0);
        at += 6 + length;
        ASSERT_LE(at, replies.size());
      }
      ::close(fd);
    }
  } else {
    const int fd = ::open(sim->RtuPath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // Raw mode keeps the terminal driver from translating or swallowing any of the random bytes.
    termios raw{};
    ::tcgetattr(fd, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(fd, TCSANOW, &raw);
    for (int burst = 0; burst < 200; ++burst) {
      // A burst has 0 to 299 random bytes and may be empty.
      std::vector<std::uint8_t> bytes(random() % 300);
      for (std::uint8_t& byte : bytes) byte = static_cast<std::uint8_t>(random());
      // Now and then a frame with a good CRC and a random PDU.
      if (random() % 3 == 0 && !bytes.empty()) {
        std::array<std::uint8_t, MbusRtuSlaveFramer::kMaxFrame> frame{};
        const std::size_t pdu = std::min<std::size_t>(bytes.size(), 200);
        // The first 200 bytes at most become the PDU of a unit-1 frame with a correct CRC.
        // BuildFrame returns the frame length, the burst is resized to that length, and the frame
        // is copied over it.
        bytes.resize(MbusRtuSlaveFramer::BuildFrame(1, std::span(bytes).first(pdu), frame));
        std::copy_n(frame.begin(), bytes.size(), bytes.begin());
      }
      ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
      // A short pause every 20 bursts gives the simulator quiet gaps between bytes as well as
      // back-to-back streams.
      if (burst % 20 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::close(fd);
  }
  // The simulator has to outlive all the garbage, and then still serve a fresh master and stop
  // with status 0.
  ASSERT_TRUE(sim->IsRunning()) << sim->ErrorOutput();
  auto master = OpenMaster(*sim, GetParam(), 200, 4);
  ASSERT_TRUE(master);
  EXPECT_EQ(ReadOne(*master), 0);
  EXPECT_EQ(sim->Stop(), 0);
}

INSTANTIATE_TEST_SUITE_P(BothTransports, SimulatorFaults, ::testing::Values(Transport::Tcp, Transport::Rtu),
                         TransportName);

TEST(SimulatorRtu, SpoiltCrcsAreChecksumErrorsAndAPacedLineStillServes) {
  // With every second CRC spoiled, the reads alternate: answered, checksum error, answered.
  SimProcess sim({"--rtu", "--corrupt-crc-every", "2"});
  auto master = OpenMaster(sim, Transport::Rtu);
  ASSERT_TRUE(master);
  EXPECT_EQ(ReadOne(*master), 0);
  EXPECT_EQ(ReadOne(*master), MbusResult::ChecksumError);
  EXPECT_EQ(ReadOne(*master), 0);

  // A line paced at 19200 baud still has to carry the largest register read and a 100-register
  // file record within the master's limits.
  SimProcess paced({"--rtu", "--baud-limit", "--baud", "19200"});
  auto slow = OpenMaster(paced, Transport::Rtu);
  ASSERT_TRUE(slow);
  std::array<std::uint16_t, 125> many{};
  EXPECT_EQ(slow->ReadHoldingRegisters(1, 1000, many), 0);
  std::array<std::uint8_t, 200> record{};
  EXPECT_EQ(slow->ReadFileRecord(1, 7, 2, 0, 100, record), 0);
  // The record is the start of the served catalogue file, so its first nine bytes are a known
  // text.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(record.data()), 9), "; Quenvar");
}

TEST(SimulatorRtu, TheLinkNamesTheTerminalWhileTheSimulatorRuns) {
  TempDir dir;
  const std::string link = dir.File("filter");
  {
    // The link exists only while the simulator runs. It is a symbolic link to the terminal, and a
    // master can open the serial line through it.
    SimProcess sim({"--rtu-link", link});
    struct stat info {};
    ASSERT_EQ(::lstat(link.c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    MbusRtuMasterProtocol master;
    ASSERT_EQ(master.OpenSerial(link, kBitRate), 0);
    EXPECT_EQ(ReadOne(master), 0);
    // A master that closes and opens the line again is served again.
    master.Close();
    ASSERT_EQ(master.OpenSerial(link, kBitRate), 0);
    EXPECT_EQ(ReadOne(master), 0);
    EXPECT_EQ(sim.Stop(), 0);
  }
  struct stat info {};
  // After Stop and the end of the scope, lstat fails because the link has been removed.
  EXPECT_NE(::lstat(link.c_str(), &info), 0);
}

TEST(SimulatorTcp, ClosesAfterTheRepliesItWasToldToSend) {
  // After two replies the connection is closed, so the third read finds it closed rather than
  // timing out.
  SimProcess sim({"--tcp", "0", "--close-after", "2"});
  auto master = OpenMaster(sim, Transport::Tcp);
  ASSERT_TRUE(master);
  EXPECT_EQ(ReadOne(*master), 0);
  EXPECT_EQ(ReadOne(*master), 0);
  EXPECT_EQ(ReadOne(*master), MbusResult::ConnectionClosed);
  // A new connection gets its own replies.
  auto again = OpenMaster(sim, Transport::Tcp);
  ASSERT_TRUE(again);
  // The reply count starts over on each connection.
  EXPECT_EQ(ReadOne(*again), 0);
}

TEST(SimulatorTcp, ServesSeveralClientsAtOnceAndOneAfterAnother) {
  SimProcess sim({"--tcp", "0"});
  // Each round's master is destroyed at the end of its iteration, so these three connections come
  // one after another.
  for (int round = 0; round < 3; ++round) {
    auto master = OpenMaster(sim, Transport::Tcp);
    ASSERT_TRUE(master);
    EXPECT_EQ(ReadOne(*master), 0);
  }
  std::atomic<int> failures{0};
  std::vector<std::thread> clients;
  for (int client = 0; client < 4; ++client) {
    clients.emplace_back([&sim, &failures, client] {
      MbusTcpMasterProtocol master;
      if (master.OpenTcp(sim.TcpEndpoint()) != 0) {
        ++failures;
        return;
      }
      // Each client writes and reads back its own setting among the others' traffic.
      const std::uint16_t reference = static_cast<std::uint16_t>(2220 + 2 * (client % 2));
      for (int i = 0; i < 40; ++i) {
        const std::uint16_t value = static_cast<std::uint16_t>(client * 1000 + i);
        std::array<float, 18> measured{};
        // The first measured float is expected near 50 on every read, even while other clients are
        // writing.
        if (master.ReadHoldingFloats(1, 1000, measured) != 0 || std::abs(measured[0] - 50) > 0.1) ++failures;
        if (client < 2) {
          std::uint16_t back = 0;
          if (master.WriteRegisters(1, reference, std::span(&value, 1)) != 0 ||
              master.ReadHoldingRegisters(1, reference, std::span(&back, 1)) != 0 || back != value) {
            ++failures;
          }
        }
      }
    });
  }
  for (std::thread& client : clients) client.join();
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(sim.Stop(), 0);
  // One log line per connection: three one after another, four at once.
  const std::string log = sim.ErrorOutput();
  std::size_t lines = 0;
  // Each occurrence of the connection prefix in the log counts as one line: 3 sequential
  // connections plus 4 concurrent ones gives 7.
  for (std::size_t at = log.find("tcp 127.0.0.1:"); at != std::string::npos; at = log.find("tcp 127.0.0.1:", at + 1)) ++lines;
  EXPECT_EQ(lines, 7u) << log;
}

TEST(SimulatorTcp, RefusesConnectionsBeyondItsLimitAndServesAgainOnceTheyClose) {
  SimProcess sim({"--tcp", "0"});
  const std::string endpoint = sim.TcpEndpoint();
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(std::stoi(endpoint.substr(endpoint.rfind(':') + 1))));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::vector<int> idle;
  // 70 idle connections are opened. Six are expected to be closed at once, which leaves 64 open.
  for (int i = 0; i < 70; ++i) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    idle.push_back(fd);
  }
  // The connections past the limit are closed at once: their reads end.
  std::vector<pollfd> entries;
  for (const int fd : idle) entries.push_back({fd, POLLIN, 0});
  int closed = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (closed < 6 && std::chrono::steady_clock::now() < deadline) {
    if (::poll(entries.data(), entries.size(), 100) <= 0) continue;
    for (pollfd& entry : entries) {
      char byte;
      // Only an orderly close counts, which is recv returning 0. Data or an error leaves the entry
      // in place.
      if (entry.revents != 0 && entry.fd >= 0 && ::recv(entry.fd, &byte, 1, MSG_DONTWAIT) == 0) {
        ++closed;
        entry.fd = -1;  // poll skips it from now on
      }
    }
  }
  EXPECT_EQ(closed, 6);
  // No more than those: the others stay open and quiet.
  EXPECT_EQ(::poll(entries.data(), entries.size(), 50), 0);
  for (const int fd : idle) ::close(fd);
  // Served again once the idle ones are gone (the simulator notices their closing first).
  auto master = OpenMaster(sim, Transport::Tcp, 1000, 3);
  ASSERT_TRUE(master);
  EXPECT_EQ(ReadOne(*master), 0);
}

TEST(SimulatorCommandLine, HelpMistakesAndMissingFilesHaveTheirExitCodes) {
  struct Case {
    std::vector<std::string> arguments;
    int status;
    const char* output;  // expected in stdout and stderr together
  };
  // Help exits with 0, usage mistakes with 2, and a missing catalogue or a listen failure with 1.
  // Each case names a text that must appear somewhere in the combined output.
  const Case cases[] = {
      {{"--help"}, 0, "--corrupt-crc-every"},
      {{"--frobnicate"}, 2, "unknown option: --frobnicate"},
      {{"--unit", "0"}, 2, "--unit"},
      {{"--catalogue", "/nonexistent/Parameters.ini"}, 1, "catalogue not found"},
      {{"--tcp", "203.0.113.1:1502"}, 1, "cannot listen"},
  };
  for (const Case& c : cases) {
    std::string command = QUENVAR_BIN_DIR "/quenvar-sim";
    // Each argument is wrapped in single quotes so that the shell passes it through unchanged.
    for (const std::string& argument : c.arguments) command += " '" + argument + "'";
    command += " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char chunk[512];
    for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) output.append(chunk, got);
    const int status = ::pclose(pipe);
    EXPECT_EQ(WEXITSTATUS(status), c.status) << command;
    EXPECT_NE(output.find(c.output), std::string::npos) << output;
  }
}

TEST(SimulatorCommandLine, StopsCleanlyOnSignals) {
  // Each signal gets a fresh simulator serving TCP and RTU. One read is answered first, so the
  // summary logged on exit must report one request and one reply, and must name the
  // pseudo-terminal it served.
  for (const int signal : {SIGTERM, SIGINT}) {
    SimProcess sim({"--tcp", "0", "--rtu"});
    auto master = OpenMaster(sim, Transport::Tcp);
    ASSERT_TRUE(master);
    EXPECT_EQ(ReadOne(*master), 0);
    ::kill(sim.Pid(), signal);
    EXPECT_EQ(sim.Stop(), 0) << signal;
    const std::string log = sim.ErrorOutput();
    EXPECT_NE(log.find(": 1 requests, 1 replies"), std::string::npos) << log;
    EXPECT_NE(log.find("rtu /dev/pts/"), std::string::npos) << log;
  }
}

}  // namespace
}  // namespace quenvar::test
