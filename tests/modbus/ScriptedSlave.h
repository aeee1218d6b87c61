#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "SlaveLink.h"

namespace quenvar::test {

// One request the slave expects and what it does about it.
struct SlaveStep {
  Bytes request;  // the frame expected: this many bytes are read and recorded
  Bytes reply;    // sent back as one write; empty: no reply
  int delayMs = 0;
  bool closeAfterReply = false;
  // Before the request: a byte on the line every 2 ms for this long (or until Stop), so
  // that the line is never quiet.
  int noiseMs = 0;
};

// A slave that plays a script of steps on its own thread and records what the master sent.
class ScriptedSlave {
 public:
  static constexpr int kRequestWaitMs = 2000;

  ScriptedSlave(SlaveLink& link, std::vector<SlaveStep> steps) : link_(link), steps_(std::move(steps)) {
    thread_ = std::thread([this] { Run(); });
  }
  ~ScriptedSlave() {
    Stop();
    if (thread_.joinable()) thread_.join();
  }
  ScriptedSlave(const ScriptedSlave&) = delete;
  ScriptedSlave& operator=(const ScriptedSlave&) = delete;

  // Waits for the script to end and gives the frames received, one per step reached.
  std::vector<Bytes> Finish() {
    if (thread_.joinable()) thread_.join();
    return received_;
  }

  void Stop() { stop_ = true; }

  // Blocks until the first noise byte is on the line.
  void AwaitNoise() {
    std::unique_lock lock(mutex_);
    noiseStarted_.wait(lock, [this] { return noiseSent_; });
  }

  // Whether a request byte arrived while the slave kept the line busy (after Finish).
  bool RequestDuringNoise() const { return requestDuringNoise_; }

 private:
  void Run() {
    for (const SlaveStep& step : steps_) {
      Bytes request;
      if (step.noiseMs > 0) request = MakeNoise(step.noiseMs);
      if (stop_) break;
      if (request.size() < step.request.size()) {
        const Bytes rest = link_.ReadExact(step.request.size() - request.size(), kRequestWaitMs);
        request.insert(request.end(), rest.begin(), rest.end());
      }
      received_.push_back(request);
      if (request.size() < step.request.size()) break;
      if (step.delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(step.delayMs));
      if (!step.reply.empty()) link_.Write(step.reply);
      if (step.closeAfterReply) link_.CloseConnection();
    }
    std::lock_guard lock(mutex_);
    noiseSent_ = true;  // release a waiter even when no noise was made
    noiseStarted_.notify_all();
  }

  Bytes MakeNoise(int noiseMs) {
    Bytes early;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(noiseMs);
    while (!stop_ && std::chrono::steady_clock::now() < end) {
      link_.Write({0x55});
      {
        std::lock_guard lock(mutex_);
        if (!noiseSent_) {
          noiseSent_ = true;
          noiseStarted_.notify_all();
        }
      }
      std::uint8_t chunk[512];
      const std::size_t got = link_.ReadSome(chunk, sizeof chunk, 2);
      if (got > 0) {
        requestDuringNoise_ = true;
        early.insert(early.end(), chunk, chunk + got);
      }
    }
    return early;
  }

  SlaveLink& link_;
  const std::vector<SlaveStep> steps_;
  std::vector<Bytes> received_;
  std::atomic<bool> stop_{false};
  bool requestDuringNoise_ = false;
  std::mutex mutex_;
  std::condition_variable noiseStarted_;
  bool noiseSent_ = false;
  std::thread thread_;
};

}  // namespace quenvar::test
