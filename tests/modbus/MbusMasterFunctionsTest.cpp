// The master functions on both transports: the exact request on the wire, the conversion
// of the reply, the argument limits and the checks that turn a reply that does not fit the
// request into a result code.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <vector>

#include "MasterOnWire.h"
#include "ScriptedSlave.h"
#include "modbus/MbusMasterFunctions.h"
#include "modbus/MbusResult.h"

namespace quenvar::test {
namespace {

using Call = std::function<int(MbusMasterFunctions&)>;

// One scripted exchange: the master must put exactly `request` on the wire framed for `unit`, the
// slave answers with `reply` framed the same way, and `call` must return `expected`.
struct WireCase {
  const char* name;
  int unit;
  Bytes request;  // PDU sent: function code and data
  Bytes reply;    // PDU answered; empty for a broadcast
  Call call;      // runs the operation and checks what it delivered
  int expected;
};

class MasterFunctionsOnWire : public ::testing::TestWithParam<Transport> {
 protected:
  // Each case gets a fresh master and endpoint, so no state carries over between cases. The
  // request is framed with the transport's own framing and the slave is scripted with that single
  // exchange; an empty reply becomes empty answer bytes for broadcasts.
  void Play(const WireCase& c) {
    SCOPED_TRACE(c.name);
    MasterOnWire wire(GetParam());
    ASSERT_EQ(wire.OpenResult(), MbusResult::Success);
    const Bytes request = wire.Frame(c.unit, c.request);
    ScriptedSlave slave(wire.Link(), {{request, c.reply.empty() ? Bytes{} : wire.Frame(c.unit, c.reply)}});
    EXPECT_EQ(c.call(wire.Master()), c.expected);
    const std::vector<Bytes> received = slave.Finish();
    // Exactly one frame must have arrived, since any further request would add a second entry; the
    // byte-for-byte compare then checks unit, framing and PDU together.
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0], request);
  }
};

TEST_P(MasterFunctionsOnWire, SendsExactRequestsAndConvertsReplies) {
  const std::vector<WireCase> cases = {
      {"holding registers, high byte first", 1, {0x03, 0x00, 0x00, 0x00, 0x02},
       {0x03, 0x04, 0x12, 0x34, 0xAB, 0xCD},
       [](MbusMasterFunctions& m) {
         std::array<std::uint16_t, 2> values{};
         // The master subtracts one from the reference: reference 1 goes out as address 0x0000
         // here, 65536 as 0xFFFF and 100 as 0x0063 in the cases below.
         const int result = m.ReadHoldingRegisters(1, 1, values);
         EXPECT_EQ(values, (std::array<std::uint16_t, 2>{0x1234, 0xABCD}));
         return result;
       },
       MbusResult::Success},
      {"highest reference is address 0xFFFF", 247, {0x03, 0xFF, 0xFF, 0x00, 0x01}, {0x03, 0x02, 0x00, 0x07},
       [](MbusMasterFunctions& m) {
         std::array<std::uint16_t, 1> values{};
         const int result = m.ReadHoldingRegisters(247, 65536, values);
         EXPECT_EQ(values[0], 7);
         return result;
       },
       MbusResult::Success},
      {"32-bit integers, low register first", 17, {0x03, 0x00, 0x63, 0x00, 0x04},
       {0x03, 0x08, 0x56, 0x78, 0x12, 0x34, 0xFF, 0xFE, 0xFF, 0xFF},
       [](MbusMasterFunctions& m) {
         std::array<std::int32_t, 2> values{};
         // Two longs occupy four registers, so the request asks for 0x0004 and the reply carries 8
         // bytes; words 0x5678 then 0x1234 combine low word first into 0x12345678, and 0xFFFE,
         // 0xFFFF give 0xFFFFFFFE, which is -2.
         const int result = m.ReadHoldingLongs(17, 100, values);
         EXPECT_EQ(values, (std::array<std::int32_t, 2>{0x12345678, -2}));
         return result;
       },
       MbusResult::Success},
      {"floats, low register first", 1, {0x03, 0x00, 0x09, 0x00, 0x02}, {0x03, 0x04, 0x00, 0x00, 0x3F, 0xC0},
       [](MbusMasterFunctions& m) {
         std::array<float, 1> values{};
         // Registers 0x0000 then 0x3FC0 assemble low word first into the bit pattern 0x3FC00000,
         // the IEEE 754 single for 1.5.
         const int result = m.ReadHoldingFloats(1, 10, values);
         EXPECT_EQ(values[0], 1.5f);
         return result;
       },
       MbusResult::Success},
      {"input registers as 32-bit integers", 2, {0x04, 0x00, 0x00, 0x00, 0x02},
       {0x04, 0x04, 0x00, 0x01, 0x80, 0x00},
       [](MbusMasterFunctions& m) {
         std::array<std::int32_t, 1> values{};
         const int result = m.ReadInputLongs(2, 1, values);
         // Low word 0x0001 and high word 0x8000 give 0x80000001, checking that the sign bit comes
         // from the second register.
         EXPECT_EQ(values[0], static_cast<std::int32_t>(0x80000001u));
         return result;
       },
       MbusResult::Success},
      {"write registers", 1, {0x10, 0x00, 0x09, 0x00, 0x02, 0x04, 0x01, 0x02, 0x03, 0x04},
       {0x10, 0x00, 0x09, 0x00, 0x02},
       [](MbusMasterFunctions& m) {
         const std::array<std::uint16_t, 2> values{0x0102, 0x0304};
         // Function 0x10 carries address 9, count 2, byte count 4 and the values high byte first;
         // the reply must echo the address and count.
         return m.WriteRegisters(1, 10, values);
       },
       MbusResult::Success},
      {"write 32-bit integers, low register first", 1,
       {0x10, 0x00, 0x09, 0x00, 0x04, 0x08, 0x33, 0x44, 0x11, 0x22, 0xFF, 0xFF, 0xFF, 0xFF},
       {0x10, 0x00, 0x09, 0x00, 0x04},
       [](MbusMasterFunctions& m) {
         const std::array<std::int32_t, 2> values{0x11223344, -1};
         // 0x11223344 is sent as 0x3344 then 0x1122, and -1 as four 0xFF bytes.
         return m.WriteLongs(1, 10, values);
       },
       MbusResult::Success},
      {"write floats, low register first", 1, {0x10, 0x00, 0x00, 0x00, 0x02, 0x04, 0x00, 0x00, 0xC0, 0x00},
       {0x10, 0x00, 0x00, 0x00, 0x02},
       [](MbusMasterFunctions& m) {
         const std::array<float, 1> values{-2.0f};
         // -2.0f is 0xC0000000, so the low word 0x0000 goes first.
         return m.WriteFloats(1, 1, values);
       },
       MbusResult::Success},
      {"set coil", 1, {0x05, 0x00, 0x04, 0xFF, 0x00}, {0x05, 0x00, 0x04, 0xFF, 0x00},
       [](MbusMasterFunctions& m) { return m.WriteCoil(1, 5, true); }, MbusResult::Success},
      {"set coil echoed as 0x0001", 1, {0x05, 0x00, 0x04, 0xFF, 0x00}, {0x05, 0x00, 0x04, 0x00, 0x01},
       [](MbusMasterFunctions& m) { return m.WriteCoil(1, 5, true); }, MbusResult::Success},
      {"clear coil", 1, {0x05, 0xFF, 0xFF, 0x00, 0x00}, {0x05, 0xFF, 0xFF, 0x00, 0x00},
       [](MbusMasterFunctions& m) { return m.WriteCoil(1, 65536, false); }, MbusResult::Success},
      {"file record, bytes in wire order", 3, {0x14, 0x07, 0x06, 0x00, 0x02, 0x01, 0x2C, 0x00, 0x02},
       {0x14, 0x06, 0x05, 0x06, 0xAA, 0xBB, 0xCC, 0xDD},
       [](MbusMasterFunctions& m) {
         std::array<std::uint8_t, 6> data{};
         data.fill(0xEE);
         // The second argument is the request's byte count (7 here), then file 2, record 300
         // (0x012C) and record length 2. The reply holds response length 6, sub-response length 5,
         // reference type 6 and 2 * 2 = 4 data bytes, which land in the first four bytes; the two
         // bytes beyond are cleared from 0xEE to zero.
         const int result = m.ReadFileRecord(3, 7, 2, 300, 2, data);
         EXPECT_EQ(data, (std::array<std::uint8_t, 6>{0xAA, 0xBB, 0xCC, 0xDD, 0, 0}));
         return result;
       },
       MbusResult::Success},
      {"empty file record", 1, {0x14, 0xF5, 0x06, 0xFF, 0xFF, 0x27, 0x0F, 0x00, 0x00}, {0x14, 0x02, 0x01, 0x06},
       [](MbusMasterFunctions& m) { return m.ReadFileRecord(1, 245, 65535, 9999, 0, {}); }, MbusResult::Success},
      {"broadcast write to unit 0 awaits no reply", 0, {0x10, 0x00, 0x00, 0x00, 0x01, 0x02, 0xBE, 0xEF}, {},
       [](MbusMasterFunctions& m) {
         const std::array<std::uint16_t, 1> values{0xBEEF};
         // Unit 0 is a broadcast: the write is sent and Success comes back without a reply being
         // awaited, while reads from unit 0 are refused in ArgumentLimits.
         return m.WriteRegisters(0, 1, values);
       },
       MbusResult::Success},
      {"broadcast coil", 0, {0x05, 0x00, 0x00, 0xFF, 0x00}, {},
       [](MbusMasterFunctions& m) { return m.WriteCoil(0, 1, true); }, MbusResult::Success},
  };
  for (const WireCase& c : cases) Play(c);
}

TEST_P(MasterFunctionsOnWire, DeviceIdentificationCopiesTheObjectListAsFarAsItFits) {
  // After 0x2B 0x0E come five header bytes, then kDeviceIdObjectsLength object bytes numbered 1,
  // 2, 3 and so on, so each copied byte's value shows where it came from.
  Bytes reply{0x2B, 0x0E, 0x01, 0x01, 0x00, 0x00, 0x03};
  for (int i = 0; i < MbusMasterFunctions::kDeviceIdObjectsLength; ++i) reply.push_back(static_cast<std::uint8_t>(i + 1));
  const Bytes request{0x2B, 0x0E, 0x01, 0x00};
  // Destinations of 102, 200 and 10 bytes: the first 102 positions must hold the object bytes and
  // any position beyond 102 must be zero; a 10-byte destination receives only bytes 1 to 10.
  for (const std::size_t size : {std::size_t{102}, std::size_t{200}, std::size_t{10}}) {
    SCOPED_TRACE(size);
    Play({"identification", 5, request, reply,
          [size](MbusMasterFunctions& m) {
            std::vector<std::uint8_t> objects(size, 0xEE);  // exact size: a write past it is caught
            const int result = m.ReadDeviceIdentification(5, 0, objects);
            for (std::size_t i = 0; i < size; ++i) EXPECT_EQ(objects[i], i < 102 ? i + 1 : 0) << i;
            return result;
          },
          MbusResult::Success});
  }
}

// Exception replies map to 160 plus the exception code: 0x83 0x02 (function 0x03 with the top bit
// set) yields 162, and 0x90 0x04 to a write yields SlaveDeviceFailure.
TEST_P(MasterFunctionsOnWire, RepliesThatDoNotFitTheRequestAreRefused) {
  const auto readTwo = [](MbusMasterFunctions& m) {
    std::array<std::uint16_t, 2> values{0xEEEE, 0xEEEE};
    const int result = m.ReadHoldingRegisters(1, 1, values);
    EXPECT_EQ(values, (std::array<std::uint16_t, 2>{}));  // a failed read leaves zeros
    return result;
  };
  const Bytes readRequest{0x03, 0x00, 0x00, 0x00, 0x02};
  const auto writeTwo = [](MbusMasterFunctions& m) {
    const std::array<std::uint16_t, 2> values{1, 2};
    return m.WriteRegisters(1, 1, values);
  };
  const Bytes writeRequest{0x10, 0x00, 0x00, 0x00, 0x02, 0x04, 0x00, 0x01, 0x00, 0x02};
  // With record length 1 the fitting reply is 0x14, response length 4, sub-response length 3,
  // reference type 6 and two data bytes; the record cases below change one of these fields each.
  const auto readRecord = [](MbusMasterFunctions& m) {
    std::array<std::uint8_t, 2> data{};
    const int result = m.ReadFileRecord(1, 7, 1, 0, 1, data);
    EXPECT_EQ(data, (std::array<std::uint8_t, 2>{}));
    return result;
  };
  const Bytes recordRequest{0x14, 0x07, 0x06, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01};
  // An identification reply of full length whose only difference is MEI type 0x0D instead of 0x0E;
  // the zero padding brings the PDU to 1 + kDeviceIdReplyLength bytes, the normal reply length.
  Bytes foreignIdentification{0x2B, 0x0D};
  foreignIdentification.resize(1 + MbusMasterFunctions::kDeviceIdReplyLength, 0);

  // Byte count 2 for two registers that need 4, byte count 0xFA with 4 data bytes, or a different
  // function code each fail; the function code mismatch is reported as InvalidFrame rather than
  // InvalidReply.
  const std::vector<WireCase> cases = {
      {"byte count 2 * count - 2", 1, readRequest, {0x03, 0x02, 0x00, 0x01, 0x00, 0x02}, readTwo,
       MbusResult::InvalidReply},
      {"byte count larger than the data", 1, readRequest, {0x03, 0xFA, 0x00, 0x01, 0x00, 0x02}, readTwo,
       MbusResult::InvalidReply},
      {"function code of another request", 1, readRequest, {0x04, 0x04, 0x00, 0x01, 0x00, 0x02}, readTwo,
       MbusResult::InvalidFrame},
      {"exception 2", 1, readRequest, {0x83, 0x02}, readTwo, 162},
      {"exception 3", 1, readRequest, {0x83, 0x03}, readTwo, 163},
      {"exception 6", 1, readRequest, {0x83, 0x06}, readTwo, 166},
      {"write echoes another count", 1, writeRequest, {0x10, 0x00, 0x00, 0x00, 0x01}, writeTwo,
       MbusResult::InvalidReply},
      {"write echoes another address", 1, writeRequest, {0x10, 0x00, 0x01, 0x00, 0x02}, writeTwo,
       MbusResult::InvalidReply},
      {"write exception 4", 1, writeRequest, {0x90, 0x04}, writeTwo, MbusResult::SlaveDeviceFailure},
      {"set coil echoed as cleared", 1, {0x05, 0x00, 0x00, 0xFF, 0x00}, {0x05, 0x00, 0x00, 0x00, 0x00},
       [](MbusMasterFunctions& m) { return m.WriteCoil(1, 1, true); }, MbusResult::InvalidReply},
      {"cleared coil echoed as set", 1, {0x05, 0x00, 0x00, 0x00, 0x00}, {0x05, 0x00, 0x00, 0xFF, 0x00},
       [](MbusMasterFunctions& m) { return m.WriteCoil(1, 1, false); }, MbusResult::InvalidReply},
      {"file record response length", 1, recordRequest, {0x14, 0x05, 0x03, 0x06, 0x01, 0x02}, readRecord,
       MbusResult::InvalidReply},
      {"file record sub-response length", 1, recordRequest, {0x14, 0x04, 0x02, 0x06, 0x01, 0x02}, readRecord,
       MbusResult::InvalidReply},
      {"file record reference type", 1, recordRequest, {0x14, 0x04, 0x03, 0x07, 0x01, 0x02}, readRecord,
       MbusResult::InvalidReply},
      {"identification of another MEI type", 1, {0x2B, 0x0E, 0x01, 0x00}, foreignIdentification,
       [](MbusMasterFunctions& m) {
         std::array<std::uint8_t, 102> objects{};
         return m.ReadDeviceIdentification(1, 0, objects);
       },
       MbusResult::InvalidReply},
  };
  for (const WireCase& c : cases) Play(c);
}

// Calls that must be refused with 1 before anything is sent, and their nearest allowed
// neighbours, which must reach the wire.
TEST_P(MasterFunctionsOnWire, ArgumentLimits) {
  struct LimitCase {
    const char* name;
    Call call;
  };
  // The buffers are sized past the largest count tried, and the lambdas cut exact-size spans from
  // them, so the count checks see only the span length.
  std::vector<std::uint16_t> registers(130);
  std::vector<std::int32_t> longs(70);
  std::vector<float> floats(70);
  std::vector<std::uint8_t> bytes(300);
  const auto regs = [&](std::size_t n) { return std::span(registers).first(n); };
  const auto lngs = [&](std::size_t n) { return std::span(longs).first(n); };
  const auto flts = [&](std::size_t n) { return std::span(floats).first(n); };
  const auto byts = [&](std::size_t n) { return std::span(bytes).first(n); };
  // Limits the refused and allowed lists pin down together: units 1 to 255 (0 only for broadcast
  // writes), references 1 to 65536, 1 to 125 registers read, 1 to 100 written, longs and floats
  // counted as two registers each (62 read, 50 written), record byte count 7 to 245, file number 0
  // to 65535, record number 0 to 9999, record length 0 to 122 with room for twice that many bytes,
  // and object id 0 to 255.
  const std::vector<LimitCase> refused = {
      {"read 126 registers", [&](auto& m) { return m.ReadHoldingRegisters(1, 1, regs(126)); }},
      {"read 0 registers", [&](auto& m) { return m.ReadHoldingRegisters(1, 1, regs(0)); }},
      {"read from unit 0", [&](auto& m) { return m.ReadHoldingRegisters(0, 1, regs(1)); }},
      {"read from unit 256", [&](auto& m) { return m.ReadHoldingRegisters(256, 1, regs(1)); }},
      {"reference 0", [&](auto& m) { return m.ReadHoldingRegisters(1, 0, regs(1)); }},
      {"reference 65537", [&](auto& m) { return m.ReadHoldingRegisters(1, 65537, regs(1)); }},
      {"63 longs are 126 registers", [&](auto& m) { return m.ReadHoldingLongs(1, 1, lngs(63)); }},
      {"0 longs", [&](auto& m) { return m.ReadHoldingLongs(1, 1, lngs(0)); }},
      {"63 floats", [&](auto& m) { return m.ReadHoldingFloats(1, 1, flts(63)); }},
      {"63 input longs", [&](auto& m) { return m.ReadInputLongs(1, 1, lngs(63)); }},
      {"input longs from unit 0", [&](auto& m) { return m.ReadInputLongs(0, 1, lngs(1)); }},
      {"write 101 registers", [&](auto& m) { return m.WriteRegisters(1, 1, regs(101)); }},
      {"write 0 registers", [&](auto& m) { return m.WriteRegisters(1, 1, regs(0)); }},
      {"write to unit 256", [&](auto& m) { return m.WriteRegisters(256, 1, regs(1)); }},
      {"write 66 longs is 264 bytes", [&](auto& m) { return m.WriteLongs(1, 1, lngs(66)); }},
      {"write 51 longs is 102 registers", [&](auto& m) { return m.WriteLongs(1, 1, lngs(51)); }},
      {"write 66 floats", [&](auto& m) { return m.WriteFloats(1, 1, flts(66)); }},
      {"write 51 floats", [&](auto& m) { return m.WriteFloats(1, 1, flts(51)); }},
      {"coil reference 0", [&](auto& m) { return m.WriteCoil(1, 0, true); }},
      {"coil reference 65537", [&](auto& m) { return m.WriteCoil(1, 65537, true); }},
      {"coil to unit -1", [&](auto& m) { return m.WriteCoil(-1, 1, true); }},
      {"record byte count 6", [&](auto& m) { return m.ReadFileRecord(1, 6, 0, 0, 1, byts(2)); }},
      {"record byte count 246", [&](auto& m) { return m.ReadFileRecord(1, 246, 0, 0, 1, byts(2)); }},
      {"file number -1", [&](auto& m) { return m.ReadFileRecord(1, 7, -1, 0, 1, byts(2)); }},
      {"file number 65536", [&](auto& m) { return m.ReadFileRecord(1, 7, 65536, 0, 1, byts(2)); }},
      {"record number 10000", [&](auto& m) { return m.ReadFileRecord(1, 7, 0, 10000, 1, byts(2)); }},
      {"record number -1", [&](auto& m) { return m.ReadFileRecord(1, 7, 0, -1, 1, byts(2)); }},
      {"record length 123", [&](auto& m) { return m.ReadFileRecord(1, 7, 0, 0, 123, byts(246)); }},
      {"record length -1", [&](auto& m) { return m.ReadFileRecord(1, 7, 0, 0, -1, byts(2)); }},
      {"record larger than its destination", [&](auto& m) { return m.ReadFileRecord(1, 7, 0, 0, 2, byts(3)); }},
      {"record from unit 0", [&](auto& m) { return m.ReadFileRecord(0, 7, 0, 0, 1, byts(2)); }},
      {"identification from unit 0", [&](auto& m) { return m.ReadDeviceIdentification(0, 0, byts(102)); }},
      {"identification object 256", [&](auto& m) { return m.ReadDeviceIdentification(1, 256, byts(102)); }},
  };
  const std::vector<LimitCase> allowed = {
      {"read 125 registers", [&](auto& m) { return m.ReadHoldingRegisters(1, 1, regs(125)); }},
      {"read from unit 255", [&](auto& m) { return m.ReadHoldingRegisters(255, 1, regs(1)); }},
      {"62 longs", [&](auto& m) { return m.ReadHoldingLongs(1, 1, lngs(62)); }},
      {"write 100 registers", [&](auto& m) { return m.WriteRegisters(1, 1, regs(100)); }},
      {"write 50 longs", [&](auto& m) { return m.WriteLongs(1, 1, lngs(50)); }},
      {"record length 122", [&](auto& m) { return m.ReadFileRecord(1, 7, 0, 0, 122, byts(244)); }},
      {"identification object 255", [&](auto& m) { return m.ReadDeviceIdentification(1, 255, byts(102)); }},
  };
  // A 100 ms timeout keeps each allowed call, which nobody answers, short.
  MasterOnWire wire(GetParam(), 100);
  ASSERT_EQ(wire.OpenResult(), MbusResult::Success);
  for (const LimitCase& c : refused) {
    SCOPED_TRACE(c.name);
    // RequestCount must not move across a refused call, showing the check ran before any send.
    const std::uint32_t sent = wire.Master().RequestCount();
    EXPECT_EQ(c.call(wire.Master()), MbusResult::IllegalArgument);
    EXPECT_EQ(wire.Master().RequestCount(), sent);
  }
  // The slave end must also have received no bytes from all the refused calls.
  EXPECT_TRUE(wire.Link().Drain(50).empty());
  for (const LimitCase& c : allowed) {
    SCOPED_TRACE(c.name);
    // Nobody answers: the request went out and its reply timed out.
    EXPECT_EQ(c.call(wire.Master()), MbusResult::ReplyTimeout);
    EXPECT_FALSE(wire.Link().Drain(30).empty());
  }
}

// Instantiates every test in this fixture once per transport, named Rtu and Tcp.
INSTANTIATE_TEST_SUITE_P(Transports, MasterFunctionsOnWire, ::testing::Values(Transport::Rtu, Transport::Tcp),
                         [](const auto& info) { return TransportName(info.param); });

TEST(MbusMasterFunctions, ErrorTextsIncludingTheirSpelling) {
  // Texts are compared byte for byte, spelling included; codes without a text of their own, such
  // as 3, 76, 165, 166, -1 and 415, all return the same fallback string.
  const std::vector<std::pair<int, const char*>> texts = {
      {0, "Operation was successful"},
      {1, "Illegal argument error"},
      {2, "Illegal state error"},
      {64, "I/O error class"},
      {65, "I/O error"},
      {66, "Port or socket open error"},
      {67, "Serial port already open"},
      {68, "TCP/IP connection error"},
      {69, "TCP/IP connection was closed by remote peer"},
      {70, "Socket library error"},
      {71, "TCP Port alread bound"},
      {72, "Listen failed"},
      {73, "File descriptors exceeded"},
      {74, "No permission to access serial or TCP port"},
      {75, "TCP Port not available"},
      {128, "Fieldbus protocol error class"},
      {129, "Checksum error"},
      {130, "Invalid frame error"},
      {131, "Invalid reply error"},
      {132, "Reply time-out"},
      {133, "Send time-out"},
      {160, "Modbus exception response"},
      {161, "Illegal Function exception response"},
      {162, "Illegal Data Address exception response"},
      {163, "Illegal Data Value exception response"},
      {164, "Slave Device Failure exception response"},
      {165, "Unknwon error"},
      {166, "Unknwon error"},
      {3, "Unknwon error"},
      {76, "Unknwon error"},
      {-1, "Unknwon error"},
      {415, "Unknwon error"},
  };
  for (const auto& [code, text] : texts) EXPECT_STREQ(MbusMasterFunctions::GetErrorText(code), text) << code;
}

TEST(MbusMasterFunctions, RetryCountAndTimeoutLimitsAndTheyAreFixedWhileOpen) {
  MbusTcpMasterProtocol master;
  EXPECT_EQ(master.GetRetryCount(), 0);
  EXPECT_EQ(master.GetTimeout(), 1000);
  struct SettingCase {
    int value;
    int retryResult;
    int timeoutResult;
  };
  // Each value goes to both setters: retry counts 0 to 10 and timeouts 1 to 100000 are accepted
  // with 0, others refused with 1 and the old value kept. The last accepted values are 10 retries
  // and a timeout of 100000, which the checks after the loop expect.
  const SettingCase cases[] = {
      {-1, 1, 1}, {0, 0, 1}, {1, 0, 0}, {10, 0, 0}, {11, 1, 0}, {100000, 1, 0}, {100001, 1, 1},
  };
  for (const SettingCase& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(master.SetRetryCount(c.value), c.retryResult);
    EXPECT_EQ(master.SetTimeout(c.value), c.timeoutResult);
  }
  EXPECT_EQ(master.GetRetryCount(), 10);
  EXPECT_EQ(master.GetTimeout(), 100000);

  LoopbackServer server;
  // While open, both setters answer IllegalState and leave the values as they were; after Close
  // they are accepted again.
  ASSERT_EQ(master.OpenTcp(server.Host()), MbusResult::Success);
  EXPECT_EQ(master.SetRetryCount(3), MbusResult::IllegalState);
  EXPECT_EQ(master.SetTimeout(300), MbusResult::IllegalState);
  EXPECT_EQ(master.GetRetryCount(), 10);
  EXPECT_EQ(master.GetTimeout(), 100000);
  master.Close();
  EXPECT_EQ(master.SetTimeout(300), MbusResult::Success);
}

}  // namespace
}  // namespace quenvar::test
