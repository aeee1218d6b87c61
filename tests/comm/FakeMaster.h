#pragma once

// A Modbus master whose "filter" is a register map in memory, with failures and delays on
// demand. For unit tests of the controller only; the integration tests use the simulator.

#include "modbus/MbusMasterFunctions.h"
#include "modbus/MbusResult.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace quenvar::test {

struct FakeFilter {
  std::mutex mutex;
  std::map<int, uint16_t> registers;  // by 0-based address
  std::map<int, bool> coils;
  int failNext = 0;          // result code for the next exchanges...
  int failCount = 0;         // ...this many of them
  int delayMs = 0;           // before every reply
  std::atomic<bool> hold{false};  // while set, an exchange waits before it answers
  std::atomic<int> exchanges{0};
  std::atomic<int> inExchange{0};
  std::atomic<bool> masterAlive{false};
  std::vector<int> functions;  // in order of arrival
};

class FakeMaster : public MbusMasterFunctions {
 public:
  explicit FakeMaster(FakeFilter& filter) : filter_(filter) { filter_.masterAlive = true; }
  ~FakeMaster() override { filter_.masterAlive = false; }

  bool IsOpen() const override { return open_; }
  void Close() override { open_ = false; }

  int Exchange(int unit, int function, std::span<const uint8_t> req, std::span<uint8_t> reply) override {
    (void)unit;
    ++filter_.inExchange;
    ++filter_.exchanges;
    int delay;
    {
      std::lock_guard lock(filter_.mutex);
      filter_.functions.push_back(function);
      delay = filter_.delayMs;
    }
    if (delay) std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    while (filter_.hold) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const int result = Answer(function, req, reply);
    --filter_.inExchange;
    return result;
  }

 private:
  int Answer(int function, std::span<const uint8_t> req, std::span<uint8_t> reply) {
    std::lock_guard lock(filter_.mutex);
    if (filter_.failCount > 0) {
      --filter_.failCount;
      return filter_.failNext;
    }
    const int address = req.size() >= 2 ? req[0] << 8 | req[1] : 0;
    const int count = req.size() >= 4 ? req[2] << 8 | req[3] : 0;
    switch (function) {
      case 3:
      case 4:
        reply[0] = static_cast<uint8_t>(2 * count);
        for (int i = 0; i < count; ++i) {
          const uint16_t v = filter_.registers[address + i];
          reply[1 + 2 * i] = static_cast<uint8_t>(v >> 8);
          reply[2 + 2 * i] = static_cast<uint8_t>(v);
        }
        return MbusResult::Success;
      case 16:
        for (int i = 0; i < count; ++i)
          filter_.registers[address + i] = static_cast<uint16_t>(req[5 + 2 * i] << 8 | req[6 + 2 * i]);
        std::copy(req.begin(), req.begin() + 4, reply.begin());
        return MbusResult::Success;
      case 5:
        filter_.coils[address] = req[2] == 0xFF;
        std::copy(req.begin(), req.begin() + 4, reply.begin());
        return MbusResult::Success;
      default:
        return MbusResult::IllegalFunction;
    }
  }

  FakeFilter& filter_;
  bool open_ = true;
};

}  // namespace quenvar::test
