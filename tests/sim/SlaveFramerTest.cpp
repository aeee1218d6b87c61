// The slave's framing of both transports: requests cut from the byte stream however it
// arrives, damaged input thrown away without the buffers growing, and the next good request
// recognised again.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "modbus/MbusRtuSlaveFramer.h"
#include "modbus/MbusTcpSlaveFramer.h"
#include "modbus/ModbusCrc.h"

namespace quenvar::test {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Rtu = MbusRtuSlaveFramer;
using Tcp = MbusTcpSlaveFramer;

// Builds an RTU frame into a kMaxFrame array and keeps only the length that BuildFrame reports.
Bytes RtuFrame(std::uint8_t unit, const Bytes& pdu) {
  std::array<std::uint8_t, Rtu::kMaxFrame> frame{};
  const std::size_t length = Rtu::BuildFrame(unit, pdu, frame);
  return Bytes(frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(length));
}

Bytes TcpFrame(std::uint16_t transaction, std::uint8_t unit, const Bytes& pdu, std::uint16_t protocol = 0) {
  std::array<std::uint8_t, Tcp::kMaxFrame> frame{};
  const std::size_t length = Tcp::BuildFrame(transaction, unit, pdu, frame);
  // Overwrites bytes 2 and 3, the big-endian protocol field of the built header, so that tests can
  // make frames of another protocol.
  frame[2] = static_cast<std::uint8_t>(protocol >> 8);
  frame[3] = static_cast<std::uint8_t>(protocol);
  return Bytes(frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(length));
}

// One request of each layout the master sends, and a few it does not.
const std::vector<Bytes> kRequests = {
    {3, 0x03, 0xE7, 0x00, 0x02},
    {4, 0x00, 0x09, 0x00, 0x02},
    {5, 0x00, 0x34, 0xFF, 0x00},
    {16, 0x07, 0xCF, 0x00, 0x02, 0x04, 0x00, 0x01, 0x00, 0x00},
    {20, 7, 6, 0x00, 0x02, 0x00, 0x64, 0x00, 0x64},
    {43, 0x0E, 1, 0},
    {6, 0x00, 0x01, 0x00, 0x03},
    {17},
};

TEST(MbusRtuSlaveFramer, CutsEveryRequestFromTheStreamWhereverItIsSplit) {
  for (const Bytes& pdu : kRequests) {
    // ExpectedLength must predict the full frame from its bytes, for every layout in kRequests.
    const Bytes frame = RtuFrame(7, pdu);
    ASSERT_EQ(Rtu::ExpectedLength(frame), frame.size());
    // Every split is tried, from none to all of the frame. Before the second part arrives, no
    // request may come out. After it, exactly this request must come out, with no bytes left
    // pending.
    for (std::size_t split = 0; split <= frame.size(); ++split) {
      Rtu framer;
      Rtu::Request request;
      framer.Append(std::span(frame).first(split));
      if (split < frame.size()) {
        EXPECT_EQ(framer.Next(request), Rtu::Result::None);
      }
      framer.Append(std::span(frame).subspan(split));
      ASSERT_EQ(framer.Next(request), Rtu::Result::Frame) << int(pdu[0]) << " split at " << split;
      EXPECT_EQ(request.unit, 7);
      EXPECT_EQ(Bytes(request.Pdu().begin(), request.Pdu().end()), pdu);
      EXPECT_FALSE(framer.IsPending());
    }
  }

  // Requests back to back in one read.
  Bytes stream;
  for (const Bytes& pdu : kRequests) {
    const Bytes frame = RtuFrame(1, pdu);
    stream.insert(stream.end(), frame.begin(), frame.end());
  }
  Rtu framer;
  std::size_t found = 0;
  // The stream is fed in 200-byte reads and drained after each one, so some frames straddle two
  // reads. Every request must still be found once.
  for (std::size_t at = 0; at < stream.size(); at += 200) {
    framer.Append(std::span(stream).subspan(at, std::min<std::size_t>(200, stream.size() - at)));
    Rtu::Request request;
    while (framer.Next(request) == Rtu::Result::Frame) ++found;
  }
  EXPECT_EQ(found, kRequests.size());
}

TEST(MbusRtuSlaveFramer, ExpectedLengthFollowsTheFunctionsLayout) {
  struct Case {
    Bytes start;
    std::size_t length;
  };
  // A length of 0 means the layout is not yet known, or not known at all. Function 3 or 5 is 1 + 5
  // + 2 = 8 bytes, and function 7 is just unit, function and CRC. Function 16 needs its byte count
  // at index 6: count 2 gives 7 + 2 + 2 = 11, and 250 gives 259. Function 20 with byte count 14
  // gives 3 + 14 + 2 = 19.
  const Case cases[] = {
      {{1}, 0},                      {{1, 3}, 8},           {{1, 5}, 8},           {{1, 7}, 4},
      {{1, 16, 0, 0, 0, 1}, 0},      {{1, 16, 0, 0, 0, 1, 2}, 11},                 {{1, 20}, 0},
      {{1, 20, 14}, 19},             {{1, 43}, 0},          {{1, 43, 0x0E}, 7},    {{1, 43, 0x0D}, 0},
      {{1, 0x41, 1, 2, 3}, 0},       {{1, 0x83}, 0},        {{1, 16, 0, 0, 0, 0, 250}, 259},
  };
  for (const Case& c : cases) EXPECT_EQ(Rtu::ExpectedLength(c.start), c.length) << int(c.start.back());
}

TEST(MbusRtuSlaveFramer, DamagedInputIsThrownAwayUpToTheNextQuietLine) {
  const Bytes good = RtuFrame(1, kRequests[0]);
  Bytes badCrc = good;
  badCrc.back() ^= 0x01;
  Bytes noise(300, 0x55);
  const Bytes unknown = RtuFrame(1, {0x41, 1, 2, 3});
  // Only six PDU bytes, but a byte count that claims 250.
  const Bytes tooLong = RtuFrame(1, Bytes{16, 0, 0, 0, 0x7D, 250});

  struct Case {
    const char* what;
    Bytes damaged;
    Rtu::Result beforeQuiet;
    Rtu::Result atQuiet;
  };
  // A bad CRC and an impossible byte count are dropped at once. 300 bytes of noise are thrown away
  // without a result. An incomplete frame is dropped only when the line falls quiet. An unknown
  // layout with a good CRC is taken as a request at the quiet line.
  const Case cases[] = {
      {"bad CRC", badCrc, Rtu::Result::Dropped, Rtu::Result::None},
      {"more than a frame", noise, Rtu::Result::None, Rtu::Result::None},
      {"two bytes", {1, 3}, Rtu::Result::None, Rtu::Result::Dropped},
      {"byte count beyond any frame", tooLong, Rtu::Result::Dropped, Rtu::Result::None},
      {"unknown layout, good CRC", unknown, Rtu::Result::None, Rtu::Result::Frame},
  };
  for (const Case& c : cases) {
    Rtu framer;
    Rtu::Request request;
    framer.Append(c.damaged);
    EXPECT_EQ(framer.Next(request), c.beforeQuiet) << c.what;
    EXPECT_EQ(framer.LineQuiet(request), c.atQuiet) << c.what;
    // In every case nothing may stay buffered after the quiet line, and the next good frame must
    // be cut at once.
    EXPECT_FALSE(framer.IsPending()) << c.what;
    framer.Append(good);
    ASSERT_EQ(framer.Next(request), Rtu::Result::Frame) << c.what;
    EXPECT_EQ(Bytes(request.Pdu().begin(), request.Pdu().end()), kRequests[0]) << c.what;
  }

  // Until the line falls quiet, even a good frame after damage is part of the damage.
  Rtu framer;
  Rtu::Request request;
  // After the drop, the good frame is held as pending damage rather than returned. LineQuiet
  // discards it without a result. Only a frame that arrives after the quiet line is recognised.
  framer.Append(badCrc);
  EXPECT_EQ(framer.Next(request), Rtu::Result::Dropped);
  framer.Append(good);
  EXPECT_EQ(framer.Next(request), Rtu::Result::None);
  EXPECT_TRUE(framer.IsPending());
  EXPECT_EQ(framer.LineQuiet(request), Rtu::Result::None);
  framer.Append(good);
  EXPECT_EQ(framer.Next(request), Rtu::Result::Frame);
}

TEST(MbusRtuSlaveFramer, AfterRandomNoiseAndAQuietLineTheNextRequestIsRecognised) {
  std::mt19937 random(99);
  Rtu framer;
  Rtu::Request request;
  for (int round = 0; round < 2000; ++round) {
    // Each round feeds up to three chunks of random bytes. Any frame the noise happens to form
    // must hold at most 253 PDU bytes. A quiet line must then leave the framer ready, so a real
    // request is recognised on its first Next.
    const std::size_t chunks = random() % 4;
    for (std::size_t c = 0; c < chunks; ++c) {
      Bytes chunk(random() % 300);
      for (std::uint8_t& byte : chunk) byte = static_cast<std::uint8_t>(random());
      framer.Append(chunk);
      while (framer.Next(request) == Rtu::Result::Frame) ASSERT_LE(request.pduLength, 253u);
    }
    framer.LineQuiet(request);
    const Bytes& pdu = kRequests[random() % kRequests.size()];
    framer.Append(RtuFrame(1, pdu));
    ASSERT_EQ(framer.Next(request), Rtu::Result::Frame) << round;
    ASSERT_EQ(Bytes(request.Pdu().begin(), request.Pdu().end()), pdu);
  }
}

TEST(ModbusCrc, PutAndCheckAgreeAndCatchEveryFlippedBit) {
  Bytes frame = {0x11, 0x03, 0x00, 0x6B, 0x00, 0x03, 0, 0};
  // Put writes the two CRC bytes after the six data bytes, low byte first, as 0x76 and 0x87 for
  // this frame.
  ModbusCrc::Put(std::span(frame).first(6), &frame[6]);
  EXPECT_EQ(frame[6], 0x76);
  EXPECT_EQ(frame[7], 0x87);
  EXPECT_TRUE(ModbusCrc::Check(frame));
  // A flip of any one of the 64 bits, CRC bytes included, must fail the check. A single byte is
  // too short to hold a CRC and fails too.
  for (std::size_t bit = 0; bit < 8 * frame.size(); ++bit) {
    Bytes damaged = frame;
    damaged[bit / 8] ^= static_cast<std::uint8_t>(1u << (bit % 8));
    EXPECT_FALSE(ModbusCrc::Check(damaged)) << bit;
  }
  EXPECT_FALSE(ModbusCrc::Check(Bytes{0xFF}));
}

TEST(MbusTcpSlaveFramer, CutsRequestsFromTheStreamWhereverItIsSplit) {
  for (const Bytes& pdu : kRequests) {
    const Bytes frame = TcpFrame(0x1234, 9, pdu);
    for (std::size_t split = 0; split <= frame.size(); ++split) {
      Tcp framer;
      Tcp::Request request;
      // Append reports how many bytes it took; here it takes all of them. Once the frame is cut,
      // Space returns to kMaxFrame, so the buffer is empty again.
      EXPECT_EQ(framer.Append(std::span(frame).first(split)), split);
      if (split < frame.size()) {
        EXPECT_EQ(framer.Next(request), Tcp::Result::None);
      }
      framer.Append(std::span(frame).subspan(split));
      ASSERT_EQ(framer.Next(request), Tcp::Result::Frame) << int(pdu[0]) << " split at " << split;
      EXPECT_EQ(request.transaction, 0x1234);
      EXPECT_EQ(request.unit, 9);
      EXPECT_EQ(Bytes(request.Pdu().begin(), request.Pdu().end()), pdu);
      EXPECT_EQ(framer.Space(), Tcp::kMaxFrame);
    }
  }
}

TEST(MbusTcpSlaveFramer, OtherProtocolsArePassedOverAndImpossibleLengthsBreakTheStream) {
  Tcp framer;
  Tcp::Request request;
  // A frame with protocol 7 is reported as Skipped and passed over. The frame behind it in the
  // same stream is still returned.
  Bytes stream = TcpFrame(1, 1, kRequests[0], 7);
  const Bytes next = TcpFrame(2, 1, kRequests[1]);
  stream.insert(stream.end(), next.begin(), next.end());
  framer.Append(stream);
  EXPECT_EQ(framer.Next(request), Tcp::Result::Skipped);
  ASSERT_EQ(framer.Next(request), Tcp::Result::Frame);
  EXPECT_EQ(request.transaction, 2);
  EXPECT_EQ(framer.Next(request), Tcp::Result::None);

  struct Case {
    std::uint16_t length;
    Tcp::Result result;
  };
  // The length field counts the unit and the PDU. 0 or 1 cannot hold a function, and 255 or more
  // is longer than any frame, so these break the stream. Lengths 2 to 254 just wait for more
  // bytes, since only the 7 header bytes were given.
  const Case cases[] = {{0, Tcp::Result::Broken},   {1, Tcp::Result::Broken},  {2, Tcp::Result::None},
                        {254, Tcp::Result::None},   {255, Tcp::Result::Broken}, {0xFFFF, Tcp::Result::Broken}};
  for (const Case& c : cases) {
    Tcp lengths;
    lengths.Append(Bytes{0, 1, 0, 0, static_cast<std::uint8_t>(c.length >> 8), static_cast<std::uint8_t>(c.length), 1});
    EXPECT_EQ(lengths.Next(request), c.result) << c.length;
  }

  // The buffer takes one frame at most; the rest waits in the socket.
  Tcp full;
  const Bytes flood(1000, 0);
  // Of 1000 bytes only kMaxFrame are taken, and no space is left.
  EXPECT_EQ(full.Append(flood), Tcp::kMaxFrame);
  EXPECT_EQ(full.Space(), 0u);
}

}  // namespace
}  // namespace quenvar::test
