// Arbitrary replies to every function over both transports. Whatever the slave sends, the
// master must return one of its result codes in bounded time, write nothing past a
// destination (AddressSanitizer watches the exactly sized buffers) and leave a failed
// read's destination cleared. QUENVAR_FUZZ_ITERATIONS runs longer; QUENVAR_FUZZ_SEED
// replays a run.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <random>
#include <thread>
#include <vector>

#include "MasterOnWire.h"
#include "modbus/MbusMasterFunctions.h"
#include "modbus/MbusResult.h"

namespace quenvar::test {
namespace {

// Reads an unsigned decimal from the environment variable, or returns fallback when it is unset;
// strtoul turns text without leading digits into 0.
unsigned EnvOr(const char* name, unsigned fallback) {
  const char* value = std::getenv(name);
  return value ? static_cast<unsigned>(std::strtoul(value, nullptr, 10)) : fallback;
}

// Accepts the codes a master may give for an exchange with valid arguments: Success, IllegalState,
// IoError, ConnectionClosed, everything from ChecksumError to SendTimeout, and any of the 256
// codes from ExceptionClass up. IllegalArgument is not among them, and every argument the fuzz
// loops pick lies inside the limits ArgumentLimits accepts.
bool IsResultCode(int result) {
  return result == MbusResult::Success || result == MbusResult::IllegalState || result == MbusResult::IoError ||
         result == MbusResult::ConnectionClosed ||
         (result >= MbusResult::ChecksumError && result <= MbusResult::SendTimeout) ||
         (result >= MbusResult::ExceptionClass && result <= MbusResult::ExceptionClass + 255);
}

// Answers each request with a reply built by chance: mostly of the length the master
// expects (so that the deeper checks are reached), otherwise shorter, longer or none;
// with fitting or random byte count, function code, unit, checksum and length field.
class RandomResponder {
 public:
  // thread_ is declared last, so it is constructed after every member that Run reads.
  RandomResponder(SlaveLink& link, Transport transport, unsigned seed)
      : link_(link), transport_(transport), random_(seed), thread_([this] { Run(); }) {}
  // stop_ is checked before each read in Run, so the loop ends and join can return.
  ~RandomResponder() {
    stop_ = true;
    thread_.join();
  }

  // Length of a normal reply PDU to the request about to be sent.
  void Expect(std::size_t replyPduLength) { expected_ = replyPduLength; }

 private:
  int Percent() { return std::uniform_int_distribution<int>(0, 99)(random_); }
  std::uint8_t Byte() { return static_cast<std::uint8_t>(std::uniform_int_distribution<int>(0, 255)(random_)); }
  std::size_t Upto(std::size_t most) { return std::uniform_int_distribution<std::size_t>(0, most)(random_); }

  void Run() {
    std::uint8_t request[600];
    while (!stop_) {
      const std::size_t got = link_.ReadSome(request, sizeof request, 5);
      // Requests shorter than 8 bytes get no reply; at 8 or more, the unit and function bytes read
      // at offsets 0-1 (RTU) or 6-7 (TCP) lie inside what was received.
      if (got >= 8) link_.Write(Reply(Bytes(request, request + got)));
    }
  }

  Bytes Reply(const Bytes& request) {
    const bool rtu = transport_ == Transport::Rtu;
    const std::uint8_t unit = rtu ? request[0] : request[6];
    const std::uint8_t function = rtu ? request[1] : request[7];
    // Reply shape by percentile: 0-4 no reply, 5-14 a length from 0 up to the expected one, 15-24
    // one to 41 bytes longer, 25-34 two bytes as for an exception, the remaining 65 the expected
    // length. Reading 3 registers expects 2 + 6 = 8, so shape 20 gives 9 to 49 bytes.
    const int shape = Percent();
    if (shape < 5) return {};
    std::size_t length = expected_;
    if (shape < 15) {
      length = Upto(expected_);
    } else if (shape < 25) {
      length = expected_ + 1 + Upto(40);
    } else if (shape < 35) {
      length = 2;  // exception size
    }
    Bytes pdu(length);
    std::generate(pdu.begin(), pdu.end(), [this] { return Byte(); });
    if (!pdu.empty()) {
      const int kind = Percent();
      // The first byte is the request's function code 75% of the time, that code with the
      // exception bit 0x80 15%, and stays random otherwise.
      pdu[0] = kind < 75 ? function : kind < 90 ? static_cast<std::uint8_t>(function | 0x80) : pdu[0];
    }
    // 60% of the time the second byte becomes a byte count covering the rest of the PDU.
    if (pdu.size() > 1 && Percent() < 60) pdu[1] = static_cast<std::uint8_t>(pdu.size() - 2);
    const std::uint8_t replyUnit = Percent() < 85 ? unit : Byte();
    Bytes frame = rtu ? RtuFrame(replyUnit, pdu) : TcpFrame(replyUnit, pdu, Byte());
    // Flipping bits of the last RTU byte breaks the CRC; TCP instead gets a random byte 5, the low
    // byte of the MBAP length field.
    if (rtu && Percent() < 10) frame.back() ^= 0x5A;
    if (!rtu && Percent() < 10) frame[5] = Byte();
    // Independently, 10% of frames are truncated to a random length and 10% get one extra byte.
    if (Percent() < 10) frame.resize(Upto(frame.size()));
    if (Percent() < 10) frame.push_back(Byte());
    return frame;
  }

  SlaveLink& link_;
  const Transport transport_;
  std::mt19937 random_;
  // Written by the test thread through Expect and read by the responder thread when it builds a
  // reply.
  std::atomic<std::size_t> expected_{0};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

template <typename T>
bool AllZero(const std::vector<T>& values) {
  return std::all_of(values.begin(), values.end(), [](T value) { return value == T{}; });
}

class ReplyFuzz : public ::testing::TestWithParam<Transport> {};

TEST_P(ReplyFuzz, ArbitraryRepliesToEveryFunction) {
  // Adding the transport's enum value gives the two instantiations different streams from one base
  // seed; the trace prints the combined seed.
  const unsigned seed = EnvOr("QUENVAR_FUZZ_SEED", 20240611u) + static_cast<unsigned>(GetParam());
  const unsigned iterations = EnvOr("QUENVAR_FUZZ_ITERATIONS", 300);
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  const auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };

  // A 15 ms timeout with one retry keeps unanswered calls short over hundreds of iterations.
  MasterOnWire wire(GetParam(), 15, 1);
  ASSERT_EQ(wire.OpenResult(), MbusResult::Success);
  // The responder's stream is derived from the seed but differs from the one choosing operations.
  RandomResponder responder(wire.Link(), GetParam(), seed * 7 + 1);
  MbusMasterFunctions& master = wire.Master();

  for (unsigned i = 0; i < iterations; ++i) {
    const int unit = pick(1, 3);
    const int reference = pick(1, 65536);
    const int operation = pick(0, 9);
    int result = 0;
    bool cleared = true;  // a failed read must leave zeros
    // Expected reply PDU lengths: function and byte count plus 2 bytes per register or 4 per long
    // or float for reads, 5 for a write echo, function and three length or type bytes plus the
    // data for a file record, and 1 + kDeviceIdReplyLength for identification. Expect comes before
    // each request so the responder thread sees it when the request arrives.
    switch (operation) {
      case 0: {
        std::vector<std::uint16_t> values(static_cast<std::size_t>(pick(1, 125)), 0xEEEE);
        responder.Expect(2 + 2 * values.size());
        result = master.ReadHoldingRegisters(unit, reference, values);
        cleared = AllZero(values);
        break;
      }
      case 1:
      case 2: {
        std::vector<std::int32_t> values(static_cast<std::size_t>(pick(1, 62)), -1);
        responder.Expect(2 + 4 * values.size());
        result = operation == 1 ? master.ReadHoldingLongs(unit, reference, values)
                                : master.ReadInputLongs(unit, reference, values);
        cleared = AllZero(values);
        break;
      }
      case 3: {
        std::vector<float> values(static_cast<std::size_t>(pick(1, 62)), 1.0f);
        responder.Expect(2 + 4 * values.size());
        result = master.ReadHoldingFloats(unit, reference, values);
        cleared = AllZero(values);
        break;
      }
      case 4: {
        const std::vector<std::uint16_t> values(static_cast<std::size_t>(pick(1, 100)), 0x1234);
        responder.Expect(5);
        result = master.WriteRegisters(unit, reference, values);
        break;
      }
      case 5: {
        const std::vector<std::int32_t> values(static_cast<std::size_t>(pick(1, 50)), 0x12345678);
        responder.Expect(5);
        result = master.WriteLongs(unit, reference, values);
        break;
      }
      case 6: {
        const std::vector<float> values(static_cast<std::size_t>(pick(1, 50)), 2.5f);
        responder.Expect(5);
        result = master.WriteFloats(unit, reference, values);
        break;
      }
      case 7:
        responder.Expect(5);
        result = master.WriteCoil(unit, reference, pick(0, 1) == 1);
        break;
      case 8: {
        const int length = pick(0, 122);
        // The destination holds exactly 2 * length bytes, the most the record can fill.
        std::vector<std::uint8_t> data(2 * static_cast<std::size_t>(length), 0xEE);
        responder.Expect(4 + data.size());
        result = master.ReadFileRecord(unit, 7, pick(0, 65535), pick(0, 9999), length, data);
        cleared = AllZero(data);
        break;
      }
      case 9: {
        std::vector<std::uint8_t> objects(static_cast<std::size_t>(pick(0, 150)), 0xEE);
        responder.Expect(1 + MbusMasterFunctions::kDeviceIdReplyLength);
        result = master.ReadDeviceIdentification(unit, pick(0, 255), objects);
        cleared = AllZero(objects);
        break;
      }
    }
    ASSERT_TRUE(IsResultCode(result)) << "operation " << operation << " gave " << result;
    if (result != MbusResult::Success) {
      EXPECT_TRUE(cleared) << "operation " << operation << " gave " << result;
    }
    // Only the TCP master is expected to be found closed here; it is reopened on the same host.
    if (!master.IsOpen()) {
      // A reconnection that failed; open again and go on.
      MbusTcpMasterProtocol& tcp = dynamic_cast<MbusTcpMasterProtocol&>(master);
      ASSERT_EQ(tcp.OpenTcp(tcp.GetHost()), MbusResult::Success);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Transports, ReplyFuzz, ::testing::Values(Transport::Rtu, Transport::Tcp),
                         [](const auto& info) { return TransportName(info.param); });

// The conversions and checks above the transports with replies that always have the
// length asked for, many times over: only their content is arbitrary.
class ArbitraryReplyTransport : public MbusMasterFunctions {
 public:
  explicit ArbitraryReplyTransport(unsigned seed) : random_(seed) {}
  bool IsOpen() const override { return true; }
  void Close() override {}
  // Overrides the exchange step beneath the master functions: each call gets the request bytes and
  // a reply span of the length they expect, and must pass FitsProtocol before the span is filled.
  int Exchange(int unit, int function, std::span<const std::uint8_t> request,
               std::span<std::uint8_t> reply) override {
    EXPECT_TRUE(FitsProtocol(unit, function, request, reply));
    std::uniform_int_distribution<int> byte(0, 255);
    // Fitting byte counts and echoes now and then, so that conversions are reached.
    for (std::size_t i = 0; i < reply.size(); ++i) {
      // Each byte copies the request byte at the same index about half the time, which lets echoed
      // addresses and counts match; otherwise it is random.
      reply[i] = byte(random_) < 128 && i < request.size() ? request[i] : static_cast<std::uint8_t>(byte(random_));
    }
    // Half the time the first reply byte is set to the number of bytes after it, a byte count that
    // fits.
    if (!reply.empty() && byte(random_) < 128) reply[0] = static_cast<std::uint8_t>(reply.size() - 1);
    const int outcome = byte(random_);
    // Outcomes 0-199 succeed, 200-229 time out, and 230-255 give 160 + outcome % 12, for example
    // 240 gives 160 and 233 gives 165.
    return outcome < 200 ? MbusResult::Success : outcome < 230 ? MbusResult::ReplyTimeout : 160 + outcome % 12;
  }

 private:
  std::mt19937 random_;
};

TEST(ReplyFuzz, ArbitraryReplyContentAboveTheTransport) {
  const unsigned seed = EnvOr("QUENVAR_FUZZ_SEED", 20240611u);
  std::mt19937 random(seed);
  const auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  ArbitraryReplyTransport master(seed + 3);
  // Twenty times the configured iteration count, 20000 by default, since these calls wait on no
  // wire or timeout.
  const unsigned iterations = 20 * EnvOr("QUENVAR_FUZZ_ITERATIONS", 1000);
  for (unsigned i = 0; i < iterations; ++i) {
    int result = 0;
    bool cleared = true;
    switch (pick(0, 3)) {
      case 0: {
        std::vector<std::uint16_t> values(static_cast<std::size_t>(pick(1, 125)), 0xEEEE);
        result = master.ReadHoldingRegisters(1, pick(1, 65536), values);
        cleared = AllZero(values);
        break;
      }
      case 1: {
        std::vector<std::int32_t> values(static_cast<std::size_t>(pick(1, 62)), -1);
        result = master.ReadHoldingLongs(1, pick(1, 65536), values);
        cleared = AllZero(values);
        break;
      }
      case 2: {
        const int length = pick(0, 122);
        // Up to three spare bytes beyond 2 * length, which must also be zero after a failed read.
        std::vector<std::uint8_t> data(2 * static_cast<std::size_t>(length) + pick(0, 3), 0xEE);
        result = master.ReadFileRecord(1, 7, 0, 0, length, data);
        cleared = AllZero(data);
        break;
      }
      case 3: {
        std::vector<std::uint8_t> objects(static_cast<std::size_t>(pick(0, 150)), 0xEE);
        result = master.ReadDeviceIdentification(1, 0, objects);
        cleared = AllZero(objects);
        break;
      }
    }
    ASSERT_TRUE(IsResultCode(result)) << result;
    if (result != MbusResult::Success) {
      ASSERT_TRUE(cleared) << result;
    }
  }
}

}  // namespace
}  // namespace quenvar::test
