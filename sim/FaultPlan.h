#pragma once

#include <cstdint>

namespace quenvar::sim {

// The faults the simulator is told to show, and the counters that decide which reply
// gets one. Counting runs over all endpoints together.
class FaultPlan {
 public:
  struct Settings {
    int delayMs = 0;          // before each reply
    int dropEvery = 0;        // every n-th reply is not sent; 0: none
    int corruptCrcEvery = 0;  // every n-th RTU reply has a wrong CRC; 0: none
    int closeAfter = 0;       // a TCP connection is closed after n replies; 0: never
    bool baudLimit = false;   // RTU bytes take the time they take on a line at `baud`
    long baud = 38400;
  };

  // Bits of one character on an RTU line: start, 8 data, parity or second stop, stop.
  static constexpr int kBitsPerCharacter = 11;
  // The shortest silence that ends a frame, whatever the bit rate, so that a frame written at
  // once is never cut in two by a busy machine.
  static constexpr double kMinSilenceSeconds = 0.005;

  explicit FaultPlan(const Settings& settings) : settings_(settings) {}

  const Settings& Get() const { return settings_; }
  // Counts a reply about to be sent; true when it is to be dropped.
  bool DropReply() { return Every(settings_.dropEvery, replies_); }
  // Counts an RTU reply; true when its CRC is to be spoilt.
  bool CorruptCrc() { return Every(settings_.corruptCrcEvery, rtuReplies_); }

  // Seconds one character takes on the line.
  double CharacterSeconds() const { return static_cast<double>(kBitsPerCharacter) / static_cast<double>(settings_.baud); }
  // The silence that ends an RTU frame: 3.5 characters, at least kMinSilenceSeconds.
  double SilenceSeconds() const;

 private:
  static bool Every(int n, std::uint64_t& counter) { return n > 0 && ++counter % static_cast<std::uint64_t>(n) == 0; }

  Settings settings_;
  std::uint64_t replies_ = 0;
  std::uint64_t rtuReplies_ = 0;
};

}  // namespace quenvar::sim
