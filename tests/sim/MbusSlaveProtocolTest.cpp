// The slave half of the protocol on its own: every function's request and reply bytes, the
// checks of each length field, and random requests that must never get more than a
// bounded, well-formed reply.
#include "modbus/MbusSlaveProtocol.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <vector>

#include "modbus/MbusExceptionCode.h"
#include "modbus/MbusSlaveDevice.h"

namespace quenvar::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A device whose registers hold their own address (input registers 0x4000 more), whose
// files hold file and record numbers, and which remembers what it was asked.
class RecordingDevice : public MbusSlaveDevice {
 public:
  // Fills each value with its own address, cut to 16 bits, so address 9 and count 2 give 0x0009
  // and 0x000A as in the "read holding" case. Note counts a violation if the protocol ever passes
  // more than kMaxReadRegisters values, and the random test requires the violation count to stay
  // zero.
  std::uint8_t ReadHoldingRegisters(std::uint16_t address, std::span<std::uint16_t> values) override {
    Note(values.size() <= MbusSlaveProtocol::kMaxReadRegisters);
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<std::uint16_t>(address + i);
    return code;
  }
  std::uint8_t ReadInputRegisters(std::uint16_t address, std::span<std::uint16_t> values) override {
    Note(values.size() <= MbusSlaveProtocol::kMaxReadRegisters);
    // The 0x4000 offset tells input registers from holding registers in the replies: address 9
    // gives 0x4009, as the "read input" case expects.
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<std::uint16_t>(0x4000 + address + i);
    return code;
  }
  // Keeps the address and a copy of the values, so the first test can check what a write function
  // 16 actually delivered.
  std::uint8_t WriteRegisters(std::uint16_t address, std::span<const std::uint16_t> values) override {
    Note(values.size() <= MbusSlaveProtocol::kMaxWriteRegisters);
    lastAddress = address;
    written.assign(values.begin(), values.end());
    return code;
  }
  std::uint8_t WriteCoil(std::uint16_t address, bool on) override {
    // A single coil has no count to exceed, so the call is noted as always within limits.
    Note(true);
    lastAddress = address;
    coilOn = on;
    return code;
  }
  std::uint8_t ReadFileRecord(std::uint16_t file, std::uint16_t record, std::span<std::uint16_t> values) override {
    // The limits the protocol must enforce before it calls: at most 125 values, and the record
    // plus the length must stay within 10000 records.
    Note(values.size() <= 125 && record + values.size() <= 10000);
    // File 2, record 0x0100 gives (2 << 8) + 0x0100 = 0x0300, then 0x0301, which are the data
    // bytes of the "file record" case.
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<std::uint16_t>((file << 8) + record + i);
    return code;
  }
  std::string IdentificationObject(int objectId) override {
    // Only ids 0 to 2 are valid here; any other id would make at() throw.
    Note(objectId >= 0 && objectId <= 2);
    return objects.at(static_cast<std::size_t>(objectId));
  }

  // Every device method comes through here, so calls also proves that a request reached the
  // device. The malformed-request test needs it to stay zero.
  void Note(bool withinLimits) {
    ++calls;
    if (!withinLimits) ++violations;
  }

  // The code that every device method returns. Tests set it to a non-zero exception code to make
  // the device refuse.
  std::uint8_t code = MbusExceptionCode::None;
  int calls = 0;
  int violations = 0;
  std::uint16_t lastAddress = 0;
  std::vector<std::uint16_t> written;
  bool coilOn = false;
  std::array<std::string, 3> objects = {"Dravenhof", "AHF-400", "2.14"};
};

// Each request gets a fresh protocol over the same device and a kMaxPdu buffer. Only the first
// length bytes come back, so an empty reply means the protocol wrote nothing.
Bytes Answer(MbusSlaveDevice& device, const Bytes& request) {
  MbusSlaveProtocol protocol(device);
  std::array<std::uint8_t, MbusSlaveProtocol::kMaxPdu> reply{};
  const std::size_t length = protocol.Answer(request, reply);
  return Bytes(reply.begin(), reply.begin() + static_cast<std::ptrdiff_t>(length));
}

// A file-record request with the given sub-requests (file, record, length).
Bytes FileRequest(std::initializer_list<std::array<unsigned, 3>> subs, std::uint8_t referenceType = 6) {
  // Function 20, a byte count of 7 per sub-request, then each sub-request as its reference type
  // and its big-endian file, record and length.
  Bytes request{20, static_cast<std::uint8_t>(7 * subs.size())};
  for (const auto& [file, record, length] : subs) {
    request.insert(request.end(), {referenceType, static_cast<std::uint8_t>(file >> 8), static_cast<std::uint8_t>(file),
                                   static_cast<std::uint8_t>(record >> 8), static_cast<std::uint8_t>(record),
                                   static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)});
  }
  return request;
}

TEST(MbusSlaveProtocol, AnswersEachFunctionWithTheBytesAMasterExpects) {
  struct Case {
    const char* what;
    Bytes request;
    Bytes reply;
  };
  // "read 125 at the top" starts at 0xFF83, and 0xFF83 + 125 = 0x10000, so its last register is
  // exactly 0xFFFF. In "two file records" each sub-response is a length byte covering the type and
  // the data: file 1, record 5 gives data 0x0105, and the empty second record gives just 1, 6.
  // Record 9999 with length 0 is accepted.
  const Case cases[] = {
      {"read holding", {3, 0x00, 0x09, 0x00, 0x02}, {3, 4, 0x00, 0x09, 0x00, 0x0A}},
      {"read input", {4, 0x00, 0x09, 0x00, 0x01}, {4, 2, 0x40, 0x09}},
      {"read 125 at the top", {3, 0xFF, 0x83, 0x00, 0x7D}, {}},
      {"write two", {16, 0x00, 0x10, 0x00, 0x02, 0x04, 0x12, 0x34, 0x56, 0x78}, {16, 0x00, 0x10, 0x00, 0x02}},
      {"coil on", {5, 0x00, 0x34, 0xFF, 0x00}, {5, 0x00, 0x34, 0xFF, 0x00}},
      {"coil off", {5, 0x00, 0x34, 0x00, 0x00}, {5, 0x00, 0x34, 0x00, 0x00}},
      {"file record", FileRequest({{2, 0x0100, 2}}), {20, 6, 5, 6, 0x03, 0x00, 0x03, 0x01}},
      {"two file records", FileRequest({{1, 5, 1}, {3, 0, 0}}), {20, 6, 3, 6, 0x01, 0x05, 1, 6}},
      {"empty record at the end of a file", FileRequest({{1, 9999, 0}}), {20, 2, 1, 6}},
  };
  for (const Case& c : cases) {
    RecordingDevice device;
    const Bytes reply = Answer(device, c.request);
    // An empty expected reply stands for a reply too long to write out. Its size is checked
    // instead: function byte, byte count 250, and 125 registers of 2 bytes.
    if (c.reply.empty()) {
      ASSERT_EQ(reply.size(), 2u + 2 * 125) << c.what;
      EXPECT_EQ(reply[1], 250) << c.what;
    } else {
      EXPECT_EQ(reply, c.reply) << c.what;
    }
  }

  // The replies echo the request, so these checks confirm that the device itself received the
  // decoded address, values and coil state.
  RecordingDevice device;
  Answer(device, {16, 0x00, 0x10, 0x00, 0x02, 0x04, 0x12, 0x34, 0x56, 0x78});
  EXPECT_EQ(device.lastAddress, 0x10);
  EXPECT_EQ(device.written, (std::vector<std::uint16_t>{0x1234, 0x5678}));
  Answer(device, {5, 0x00, 0x34, 0xFF, 0x00});
  EXPECT_TRUE(device.coilOn);
}

TEST(MbusSlaveProtocol, IdentificationFromObjectZeroIs108BytesWithEachObjectPaddedTo32) {
  RecordingDevice device;
  // Read code 1 from object 0. The reply is a 7-byte header whose last byte is the object count of
  // 3, then 3 objects of 34 bytes each: id, length 32, and 32 text bytes. That makes 7 + 102 = 109
  // bytes.
  const Bytes reply = Answer(device, {43, 0x0E, 1, 0});
  ASSERT_EQ(reply.size(), 1u + 108);
  EXPECT_EQ(Bytes(reply.begin(), reply.begin() + 7), (Bytes{43, 0x0E, 1, 0x81, 0, 0, 3}));
  // The object list as a master reads it: id, length, text up to the first zero byte.
  std::size_t at = 7;
  for (int id = 0; id < 3; ++id) {
    EXPECT_EQ(reply[at], id);
    ASSERT_EQ(reply[at + 1], 32);
    // The string stops at the first zero byte, so this only matches if the padding after the text
    // is zeros.
    const std::string text(reinterpret_cast<const char*>(&reply[at + 2]));
    EXPECT_EQ(text, device.objects[static_cast<std::size_t>(id)]);
    at += 34;
  }

  // The stream starts where asked, and at the first object for one the device lacks.
  EXPECT_EQ(Answer(device, {43, 0x0E, 1, 2}).size(), 7u + 34);
  // Object 2 yields only the last object. The unknown id 9 falls back to object 0, so all three
  // objects come back.
  EXPECT_EQ(Answer(device, {43, 0x0E, 1, 9}).size(), 7u + 3 * 34);
  // Read code 4 returns just the object asked for: byte 6 holds a count of 1 and byte 7 holds the
  // id 1.
  const Bytes single = Answer(device, {43, 0x0E, 4, 1});
  ASSERT_EQ(single.size(), 7u + 34);
  EXPECT_EQ(single[6], 1);
  EXPECT_EQ(single[7], 1);

  // A text as long as the object keeps a zero byte after it, so that it never runs into the
  // next object's id.
  device.objects[0] = std::string(40, 'V');
  const Bytes longText = Answer(device, {43, 0x0E, 1, 0});
  ASSERT_EQ(longText.size(), 1u + 108);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&longText[9])), std::string(31, 'V'));
}

TEST(MbusSlaveProtocol, MalformedRequestsGetTheirExceptionWithoutReachingTheDevice) {
  struct Case {
    const char* what;
    Bytes request;
    std::uint8_t code;
  };
  // 254 bytes that begin like a read of function 3, but are longer than a PDU and so are refused
  // as a whole.
  Bytes overlong(254, 0);
  overlong[0] = 3;
  // "file byte count 6" is shorter than one 7-byte sub-request. In "file reply too long", 122 and
  // 2 registers would need 1 + 1 + (2 + 244) + (2 + 4) = 254 reply bytes. The request 0x83 has the
  // exception bit already set, and 0x83 | 0x80 keeps it at 0x83.
  const Case cases[] = {
      {"read too short", {3, 0, 0, 0}, MbusExceptionCode::IllegalDataValue},
      {"read too long", {3, 0, 0, 0, 1, 0}, MbusExceptionCode::IllegalDataValue},
      {"read none", {3, 0, 0, 0, 0}, MbusExceptionCode::IllegalDataValue},
      {"read 126", {4, 0, 0, 0, 126}, MbusExceptionCode::IllegalDataValue},
      {"read past 65535", {3, 0xFF, 0xFF, 0, 2}, MbusExceptionCode::IllegalDataAddress},
      {"write with missing data", {16, 0, 0, 0, 1, 2, 0}, MbusExceptionCode::IllegalDataValue},
      {"write without byte count", {16, 0, 0, 0, 1}, MbusExceptionCode::IllegalDataValue},
      {"write byte count not twice the count", {16, 0, 0, 0, 2, 2, 0, 1}, MbusExceptionCode::IllegalDataValue},
      {"write none", {16, 0, 0, 0, 0, 0}, MbusExceptionCode::IllegalDataValue},
      {"write past 65535", {16, 0xFF, 0xFF, 0, 2, 4, 0, 0, 0, 0}, MbusExceptionCode::IllegalDataAddress},
      {"coil value", {5, 0, 0, 0x12, 0x34}, MbusExceptionCode::IllegalDataValue},
      {"coil too long", {5, 0, 0, 0xFF, 0, 0}, MbusExceptionCode::IllegalDataValue},
      {"file byte count 6", {20, 6, 6, 0, 1, 0, 0, 0}, MbusExceptionCode::IllegalDataValue},
      {"file byte count past the data", {20, 7, 6, 0, 1, 0, 0, 0}, MbusExceptionCode::IllegalDataValue},
      {"file byte count not whole sub-requests", {20, 8, 6, 0, 1, 0, 0, 0, 1, 0}, MbusExceptionCode::IllegalDataValue},
      {"file without byte count", {20}, MbusExceptionCode::IllegalDataValue},
      {"file reference type 5", FileRequest({{2, 0, 1}}, 5), MbusExceptionCode::IllegalDataAddress},
      {"file record 10000", FileRequest({{2, 10000, 1}}), MbusExceptionCode::IllegalDataAddress},
      {"file record past 9999", FileRequest({{2, 9999, 2}}), MbusExceptionCode::IllegalDataAddress},
      {"file reply too long", FileRequest({{2, 0, 122}, {2, 0, 2}}), MbusExceptionCode::IllegalDataValue},
      {"other MEI type", {43, 0x0D, 1, 0}, MbusExceptionCode::IllegalFunction},
      {"MEI type missing", {43}, MbusExceptionCode::IllegalFunction},
      {"identification read code 0", {43, 0x0E, 0, 0}, MbusExceptionCode::IllegalDataValue},
      {"identification read code 5", {43, 0x0E, 5, 0}, MbusExceptionCode::IllegalDataValue},
      {"identification too short", {43, 0x0E, 1}, MbusExceptionCode::IllegalDataValue},
      {"individual object 3", {43, 0x0E, 4, 3}, MbusExceptionCode::IllegalDataAddress},
      {"function 7", {7}, MbusExceptionCode::IllegalFunction},
      {"function 0", {0}, MbusExceptionCode::IllegalFunction},
      {"function 0x83", {0x83, 0, 0, 0, 1}, MbusExceptionCode::IllegalFunction},
      {"longer than a PDU", overlong, MbusExceptionCode::IllegalDataValue},
  };
  for (const Case& c : cases) {
    RecordingDevice device;
    const Bytes reply = Answer(device, c.request);
    // Every exception reply is exactly two bytes: the function with its top bit set, then the
    // code. A call count of zero shows that every check runs before the device is asked.
    EXPECT_EQ(reply, (Bytes{static_cast<std::uint8_t>(c.request[0] | 0x80), c.code})) << c.what;
    EXPECT_EQ(device.calls, 0) << c.what;
  }
  RecordingDevice device;
  // An empty request gets no reply at all, not even an exception.
  EXPECT_TRUE(Answer(device, {}).empty());
}

TEST(MbusSlaveProtocol, TheDevicesRefusalBecomesTheExceptionReply) {
  const Bytes requests[] = {{3, 0, 0, 0, 1},          {4, 0, 0, 0, 1}, {16, 0, 0, 0, 1, 2, 0, 0},
                            {5, 0, 0, 0xFF, 0},       FileRequest({{1, 0, 1}})};
  for (const Bytes& request : requests) {
    RecordingDevice device;
    device.code = MbusExceptionCode::SlaveDeviceFailure;
    // The device's own code is passed through unchanged: SlaveDeviceFailure arrives as code 4 for
    // reads, writes, the coil and file records alike.
    EXPECT_EQ(Answer(device, request), (Bytes{static_cast<std::uint8_t>(request[0] | 0x80), 4})) << int(request[0]);
  }
}

TEST(MbusSlaveProtocol, OnlyWritesAreCarriedOutAsBroadcasts) {
  // Across all 256 function codes, only 5 and 16 may be carried out for a broadcast.
  for (int function = 0; function < 256; ++function) {
    const bool write = function == 5 || function == 16;
    EXPECT_EQ(MbusSlaveProtocol::IsBroadcastFunction(static_cast<std::uint8_t>(function)), write) << function;
  }
}

TEST(MbusSlaveProtocol, RandomRequestsGetABoundedWellFormedReply) {
  // The fixed seed makes each run replay the same 20000 requests.
  std::mt19937 random(4711);
  const std::uint8_t functions[] = {3, 4, 5, 16, 20, 43, 0, 7, 0x83, 0xFF};
  RecordingDevice device;
  for (int round = 0; round < 20000; ++round) {
    // Half of the requests are shorter than 12 bytes, where the length checks bite. The rest are
    // up to 259 bytes, past a PDU.
    Bytes request(random() % 2 ? random() % 12 : random() % 260);
    for (std::uint8_t& byte : request) byte = static_cast<std::uint8_t>(random());
    // Three in four requests get one of the listed functions, which include invalid ones. The
    // remainder keep a random first byte.
    if (!request.empty() && random() % 4 != 0) request[0] = functions[random() % std::size(functions)];
    // Half of them get plausible length fields, which reach deeper into the checks.
    if (random() % 2 && !request.empty()) {
      const std::size_t size = request.size();
      if (request[0] == 3 || request[0] == 4 || request[0] == 5) {
        // A read or coil request is forced to 5 bytes. The high count byte is cleared, except for
        // a coil, whose value bytes stay random. The low byte is 0 to 126, so both the zero count
        // and the 126 over the limit appear.
        request.resize(5);
        request[3] = request[0] == 5 ? request[3] : 0;
        request[4] = static_cast<std::uint8_t>(random() % 127);
      } else if (request[0] == 16 && size >= 6) {
        // The count is as many registers as the random bytes can hold, capped at 124. The byte
        // count is set to match, so these writes are well formed.
        const std::size_t count = std::min<std::size_t>((size - 6) / 2, 124);
        request.resize(6 + 2 * count);
        request[3] = 0;
        request[4] = static_cast<std::uint8_t>(count);
        request[5] = static_cast<std::uint8_t>(2 * count);
      } else if (request[0] == 20 && size >= 9) {
        // Only whole 7-byte sub-requests are kept, each of type 6. Masking the record's high byte
        // with 0x27 keeps records up to 0x27FF, on both sides of 9999. Lengths of 0 to 129 cross
        // the limit of 125.
        const std::size_t subs = (size - 2) / 7;
        request.resize(2 + 7 * subs);
        request[1] = static_cast<std::uint8_t>(7 * subs);
        for (std::size_t i = 0; i < subs; ++i) {
          std::uint8_t* sub = &request[2 + 7 * i];
          sub[0] = 6;
          sub[3] &= 0x27;
          sub[5] = 0;
          sub[6] = static_cast<std::uint8_t>(random() % 130);
        }
      } else if (request[0] == 43 && size >= 2) {
        // Forcing the MEI type to 0x0E lets these requests reach the identification checks.
        request[1] = 0x0E;
      }
    }
    // One round in eight makes the device answer with a code from 0 to 4.
    device.code = random() % 8 == 0 ? static_cast<std::uint8_t>(random() % 5) : 0;

    const Bytes reply = Answer(device, request);
    if (request.empty()) {
      EXPECT_TRUE(reply.empty());
      continue;
    }
    // Every non-empty request must get at least two bytes, never more than kMaxPdu, and the same
    // function code ignoring the top bit.
    ASSERT_GE(reply.size(), 2u);
    ASSERT_LE(reply.size(), MbusSlaveProtocol::kMaxPdu);
    ASSERT_EQ(reply[0] & 0x7F, request[0] & 0x7F);
    // Any exception reply must be exactly two bytes long, with a code from 1 to 4.
    if (reply[0] & 0x80) {
      ASSERT_EQ(reply.size(), 2u);
      ASSERT_GE(reply[1], 1);
      ASSERT_LE(reply[1], 4);
    }
  }
  // The device was never asked beyond its limits. More than 1000 calls show that enough random
  // requests passed every check.
  EXPECT_EQ(device.violations, 0);
  EXPECT_GT(device.calls, 1000);
}

}  // namespace
}  // namespace quenvar::test
