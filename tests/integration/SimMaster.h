#pragma once

// Our own Modbus master on either transport, opened on a running simulator, and the
// register conversations the program holds with the filter: catalogue download, event-log
// reading and a trace recording.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "SimProcess.h"
#include "modbus/MbusResult.h"
#include "modbus/MbusRtuMasterProtocol.h"
#include "modbus/MbusTcpMasterProtocol.h"

namespace quenvar::test {

enum class Transport { Tcp, Rtu };

inline std::string TransportName(const ::testing::TestParamInfo<Transport>& info) {
  return info.param == Transport::Tcp ? "Tcp" : "Rtu";
}

constexpr long kBitRate = 38400;

// A master opened on the simulator's endpoint of `transport`; null (with a test failure) when
// it does not open.
inline std::unique_ptr<MbusMasterFunctions> OpenMaster(const SimProcess& sim, Transport transport, int timeoutMs = 1000,
                                                       int retryCount = 0) {
  int result = -1;
  std::unique_ptr<MbusMasterFunctions> master;
  if (transport == Transport::Tcp) {
    auto tcp = std::make_unique<MbusTcpMasterProtocol>();
    tcp->SetTimeout(timeoutMs);
    tcp->SetRetryCount(retryCount);
    result = tcp->OpenTcp(sim.TcpEndpoint());
    master = std::move(tcp);
  } else {
    auto rtu = std::make_unique<MbusRtuMasterProtocol>();
    rtu->SetTimeout(timeoutMs);
    rtu->SetRetryCount(retryCount);
    result = rtu->OpenSerial(sim.RtuPath(), kBitRate);
    master = std::move(rtu);
  }
  EXPECT_EQ(result, MbusResult::Success);
  return result == MbusResult::Success ? std::move(master) : nullptr;
}

inline std::string WireBytes(const std::uint8_t* data, std::size_t length) {
  return std::string(reinterpret_cast<const char*>(data), length);
}

// The catalogue download: files 2-9, records 0, 100, ... of 100 registers, up to the record
// that holds the first zero byte. The text without its zero byte; `terminated` tells whether
// one came.
inline std::string DownloadCatalogue(MbusMasterFunctions& master, int unit, bool* terminated = nullptr) {
  std::string text;
  for (int file = 2; file <= 9; ++file) {
    for (int record = 0; record < 100; ++record) {
      std::array<std::uint8_t, 200> bytes{};
      const int result = master.ReadFileRecord(unit, 7, file, record * 100, 100, bytes);
      EXPECT_EQ(result, MbusResult::Success) << "file " << file << " record " << record * 100;
      if (result != MbusResult::Success) return text;
      const std::string block = WireBytes(bytes.data(), bytes.size());
      const std::size_t zero = block.find('\0');
      text += block.substr(0, zero);
      if (zero != std::string::npos) {
        if (terminated) *terminated = true;
        return text;
      }
    }
  }
  if (terminated) *terminated = false;
  return text;
}

// One event-log file as the program reads it: records b * 83 of 83 registers until one holds
// a zero byte followed by a zero byte; the text up to the first zero byte.
inline std::string ReadEventFile(MbusMasterFunctions& master, int unit, int file) {
  std::string bytes;
  for (int block = 0; block < 100; ++block) {
    std::array<std::uint8_t, 166> record{};
    const int result = master.ReadFileRecord(unit, 7, file, block * 83, 83, record);
    EXPECT_EQ(result, MbusResult::Success) << "file " << file << " block " << block;
    if (result != MbusResult::Success) break;
    const std::string text = WireBytes(record.data(), record.size());
    bytes += text;
    if (text.find(std::string(2, '\0')) != std::string::npos) break;
  }
  return bytes.substr(0, bytes.find('\0'));
}

struct TraceSetup {
  std::uint16_t triggerChannel = 110;
  float level = 0;
  std::uint16_t mode = 0;
  std::int16_t delay = 0;
  std::uint16_t sampleRate = 5;
  std::vector<std::uint16_t> channels = {110};
  // Per channel: read as floats, else as 32-bit integers.
  std::vector<bool> floats = {true};
};

struct TraceRecording {
  std::vector<std::uint16_t> states;  // every distinct state seen while polling, in order
  std::vector<std::vector<std::uint32_t>> values;  // per channel, the raw 32 bits
};

inline int WriteWord(MbusMasterFunctions& master, int unit, int reference, std::uint16_t value) {
  return master.WriteRegisters(unit, reference, std::span(&value, 1));
}

inline std::uint16_t ReadWord(MbusMasterFunctions& master, int unit, int reference) {
  std::uint16_t value = 0xFFFF;
  EXPECT_EQ(master.ReadHoldingRegisters(unit, reference, std::span(&value, 1)), MbusResult::Success) << reference;
  return value;
}

// A recording as the program makes one: the settings one write each, arming last; the state
// polled until the data is ready (at most `waitMs`); every channel's count and values in
// blocks of 62; then the recorder released.
inline TraceRecording RecordTrace(MbusMasterFunctions& master, int unit, const TraceSetup& setup, int waitMs = 10000) {
  TraceRecording recording;
  EXPECT_EQ(WriteWord(master, unit, 60000, setup.triggerChannel), 0);
  EXPECT_EQ(master.WriteFloats(unit, 60001, std::span(&setup.level, 1)), 0);
  EXPECT_EQ(WriteWord(master, unit, 60003, setup.mode), 0);
  EXPECT_EQ(WriteWord(master, unit, 60004, static_cast<std::uint16_t>(setup.delay)), 0);
  EXPECT_EQ(WriteWord(master, unit, 60005, setup.sampleRate), 0);
  EXPECT_EQ(WriteWord(master, unit, 60006, static_cast<std::uint16_t>(setup.channels.size())), 0);
  for (std::size_t i = 0; i < setup.channels.size(); ++i) {
    EXPECT_EQ(WriteWord(master, unit, 60010 + static_cast<int>(i), setup.channels[i]), 0);
  }
  EXPECT_EQ(WriteWord(master, unit, 60030, 1), 0);

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  for (;;) {
    const std::uint16_t state = ReadWord(master, unit, 60030);
    if (recording.states.empty() || recording.states.back() != state) recording.states.push_back(state);
    if (state == 3 || std::chrono::steady_clock::now() > deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (recording.states.back() != 3) {
    ADD_FAILURE() << "the trace data did not become ready";
    return recording;
  }

  for (std::size_t i = 0; i < setup.channels.size(); ++i) {
    const int base = (static_cast<int>(i) + 2) * 5000;
    std::int32_t count = -1;
    EXPECT_EQ(master.ReadHoldingLongs(unit, base, std::span(&count, 1)), 0);
    std::vector<std::uint32_t>& values = recording.values.emplace_back();
    for (int j = 0; j < count;) {
      const int block = std::min(62, count - j);
      std::array<std::int32_t, 62> longs{};
      std::array<float, 62> floats{};
      const int reference = base + 2 + 2 * j;
      const bool asFloat = i < setup.floats.size() && setup.floats[i];
      const int result = asFloat ? master.ReadHoldingFloats(unit, reference, std::span(floats).first(block))
                                 : master.ReadHoldingLongs(unit, reference, std::span(longs).first(block));
      EXPECT_EQ(result, 0) << "channel " << i << " values from " << j;
      for (int k = 0; k < block; ++k) {
        values.push_back(asFloat ? std::bit_cast<std::uint32_t>(floats[k]) : static_cast<std::uint32_t>(longs[k]));
      }
      j += block;
    }
  }
  EXPECT_EQ(WriteWord(master, unit, 60030, 0), 0);
  recording.states.push_back(ReadWord(master, unit, 60030));
  return recording;
}

}  // namespace quenvar::test
