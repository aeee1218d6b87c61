#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace quenvar::sim {

class TraceChannelSource;

// The filter's trace recorder. Settings and control in registers 60000-60030 (references),
// the recorded channels from 10000 on: channel i has its value count at (i + 2) * 5000 and
// its values, two registers each, right after it.
//
// Writing 1 to 60030 arms it (state 1). After a pause, and once it has the samples before the
// trigger that the delay asks for, it watches the trigger channel: the first sample on the
// chosen side of the level after one that was not fires it; a channel already on that side
// fires it when it stays there for kHoldFireMs. Firing (state 2) fixes the trigger sample;
// the recorder then takes the samples after it, and after a second pause the data is ready
// (state 3). Writing 0 disarms it or releases the data (state 0). Sample j of a recording lies
// (j - delay) sample periods after the trigger sample.
//
// The recorder has no clock of its own: every call says what time it is, in seconds since
// the simulator started, and the states are advanced to that time.
class TraceRecorder {
 public:
  static constexpr std::uint32_t kTriggerChannel = 60000;
  static constexpr std::uint32_t kTriggerLevel = 60001;  // float, two registers
  static constexpr std::uint32_t kTriggerMode = 60003;
  static constexpr std::uint32_t kDelay = 60004;
  static constexpr std::uint32_t kSampleRate = 60005;
  static constexpr std::uint32_t kChannelCount = 60006;
  static constexpr std::uint32_t kFirstChannel = 60010;
  static constexpr std::uint32_t kControl = 60030;
  static constexpr std::uint32_t kFirstSettingRegister = kTriggerChannel;
  static constexpr std::uint32_t kLastSettingRegister = kControl;

  static constexpr std::uint32_t kBufferBase = 5000;
  static constexpr int kMaxChannels = 10;
  static constexpr int kPoints = 512;
  static constexpr int kMaxDelay = kPoints;
  static constexpr int kMaxSampleRate = 32000;
  static constexpr double kSampleUnitSeconds = 0.03125e-3;
  static constexpr int kHoldFireMs = 100;
  // Trigger samples examined per call at most, so that a long unpolled wait costs no more
  // than a bounded amount of work per request.
  static constexpr int kMaxScanSamples = 50000;

  enum State : std::uint16_t { Idle = 0, Armed = 1, Fired = 2, Ready = 3 };

  // `pauseMs`: how long the recorder stays armed at least before it may fire, and how long
  // it takes to make the data ready after the last sample.
  TraceRecorder(const TraceChannelSource& source, int pauseMs);

  // Whether a register reference belongs to the recorder.
  static bool Occupies(std::uint32_t reference);
  // Register values from `reference` on; registers of the recorder's area that mean nothing
  // read as zero. All references must be occupied.
  void Read(std::uint32_t reference, std::span<std::uint16_t> values, double now);
  // Checks a write of `values` from `reference` on without changing anything: 0 or an
  // exception code.
  std::uint8_t CheckWrite(std::uint32_t reference, std::span<const std::uint16_t> values) const;
  // Carries out a checked write: settings first, the control register last.
  void Write(std::uint32_t reference, std::span<const std::uint16_t> values, double now);
  // Fires an armed recorder at once, whatever the trigger channel does.
  void ForceTrigger(double now);

  State CurrentState(double now);

 private:
  struct Recording {
    std::uint32_t triggerChannel = 0;
    float level = 0;
    int mode = 0;
    int delay = 0;
    int sampleRate = 1;
    std::vector<std::uint32_t> channels;
  };

  std::uint16_t Setting(std::uint32_t reference) const { return settings_[reference - kFirstSettingRegister]; }
  double Period() const { return recording_.sampleRate * kSampleUnitSeconds; }
  bool Holds(double value) const;
  void Arm(double now);
  void Fire(double eventTime);
  void Advance(double now);
  void ScanForTrigger(double now);
  void Record();
  // Register `reference` of the channel buffers.
  std::uint16_t BufferRegister(std::uint32_t reference) const;

  const TraceChannelSource& source_;
  double pause_;
  std::array<std::uint16_t, kLastSettingRegister - kFirstSettingRegister + 1> settings_{};
  State state_ = Idle;
  Recording recording_;
  double armedAt_ = 0;
  std::int64_t nextScanSample_ = 0;  // counted from the first sample that may fire
  std::int64_t holdingSince_ = -1;   // first of a run of samples on the firing side, from scan start
  bool previousHolds_ = false;
  double eventTime_ = 0;
  double readyAt_ = 0;
  // Per recorded channel: the registers of its values (two per value), empty for none.
  std::vector<std::vector<std::uint16_t>> buffers_;
};

}  // namespace quenvar::sim
