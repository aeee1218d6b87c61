/*
 * Runs the trace recorder as a lazy state machine. Each public call first runs Advance to the
 * given time, which scans the trigger channel while armed and, once the ready time has passed
 * after firing, samples every chosen channel into register buffers. Settings live in a flat array
 * indexed from kFirstSettingRegister. Arm copies them into recording_, so later setting writes do
 * not change an armed recording. Samples are asked of the TraceChannelSource at computed times, so
 * a whole recording is taken in one Record call, not gathered as time passes.
 */
#include "TraceRecorder.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "TraceChannelSource.h"
#include "modbus/MbusExceptionCode.h"
#include "params/DataType.h"

namespace quenvar::sim {

namespace {

// 10000: the buffer of channel 0.
constexpr std::uint32_t kFirstBuffer = 2 * TraceRecorder::kBufferBase;
// Count (two registers) and the values of one channel.
constexpr std::uint32_t kBufferRegisters = 2 + 2 * TraceRecorder::kPoints;

// The channel whose buffer holds `reference`, or -1.
int BufferChannel(std::uint32_t reference) {
  // Below 10000 the division would give channel 0 or 1, and subtracting 2 would wrap.
  if (reference < kFirstBuffer) return -1;
  // Reference 15003 gives 15003 / 5000 − 2 = channel 1 at offset 3, the low half of value 0.
  const std::uint32_t channel = reference / TraceRecorder::kBufferBase - 2;
  // Channels 10 and up fall at 60000 and above, where the settings are.
  if (channel >= static_cast<std::uint32_t>(TraceRecorder::kMaxChannels)) return -1;
  const std::uint32_t offset = reference - (channel + 2) * TraceRecorder::kBufferBase;
  // Offsets 1026 to 4999 of a channel's block are gaps: 16026 gives -1.
  return offset < kBufferRegisters ? static_cast<int>(channel) : -1;
}

// Rounds and clamps non-float values: 3.6 becomes 4, -1 becomes 0xFFFFFFFF, and 1e12 becomes
// 0x7FFFFFFF.
std::uint32_t ValueBits(std::int32_t dataType, double value) {
  // Float channels are read as floats, every other type as a signed 32-bit integer.
  if (dataType == DataType::Float) return std::bit_cast<std::uint32_t>(static_cast<float>(value));
  const double clamped = std::clamp(std::round(value), -2147483648.0, 2147483647.0);
  return static_cast<std::uint32_t>(static_cast<std::int32_t>(clamped));
}

}  // namespace

TraceRecorder::TraceRecorder(const TraceChannelSource& source, int pauseMs)
    : source_(source), pause_(std::max(pauseMs, 0) / 1000.0) {
  // Sample rate 1 is the smallest CheckWrite accepts; Period is then 31.25 µs.
  settings_[kSampleRate - kFirstSettingRegister] = 1;
}

bool TraceRecorder::Occupies(std::uint32_t reference) {
  // Occupied: settings 60000–60006, channel ids 60010–60019, control 60030, and the buffers.
  // 60007–60009 and 60020–60029 are not.
  if (reference >= kTriggerChannel && reference <= kChannelCount) return true;
  if (reference >= kFirstChannel && reference < kFirstChannel + kMaxChannels) return true;
  if (reference == kControl) return true;
  return BufferChannel(reference) >= 0;
}

bool TraceRecorder::Holds(double value) const {
  // Mode 0 fires above the level; any other mode fires below it (CheckWrite allows only 0 or 1).
  return recording_.mode == 0 ? value > recording_.level : value < recording_.level;
}

std::uint16_t TraceRecorder::BufferRegister(std::uint32_t reference) const {
  const int channel = BufferChannel(reference);
  // Before Ready, or for a channel beyond the chosen count, every buffer register reads zero.
  if (state_ != Ready || channel < 0 || static_cast<std::size_t>(channel) >= buffers_.size()) return 0;
  const std::vector<std::uint16_t>& buffer = buffers_[static_cast<std::size_t>(channel)];
  const std::uint32_t offset = reference - (static_cast<std::uint32_t>(channel) + 2) * kBufferBase;
  const std::uint32_t count = static_cast<std::uint32_t>(buffer.size() / 2);
  // The value count is split low word first; a recorded channel has 512, and one the source lacks
  // has 0.
  if (offset == 0) return static_cast<std::uint16_t>(count);
  if (offset == 1) return static_cast<std::uint16_t>(count >> 16);
  const std::size_t index = offset - 2;
  return index < buffer.size() ? buffer[index] : 0;
}

void TraceRecorder::Read(std::uint32_t reference, std::span<std::uint16_t> values, double now) {
  Advance(now);
  for (std::size_t i = 0; i < values.size(); ++i) {
    const std::uint32_t at = reference + static_cast<std::uint32_t>(i);
    if (at == kControl) {
      values[i] = state_;
    } else if (at >= kFirstSettingRegister && at <= kLastSettingRegister) {
      values[i] = Setting(at);
    } else {
      values[i] = BufferRegister(at);
    }
  }
}

std::uint8_t TraceRecorder::CheckWrite(std::uint32_t reference, std::span<const std::uint16_t> values) const {
  // The trigger channel in force once the write is done.
  std::uint32_t triggerChannel = Setting(kTriggerChannel);
  if (reference <= kTriggerChannel && reference + values.size() > kTriggerChannel) {
    triggerChannel = values[kTriggerChannel - reference];
  }
  for (std::size_t i = 0; i < values.size(); ++i) {
    const std::uint32_t at = reference + static_cast<std::uint32_t>(i);
    const std::uint16_t value = values[i];
    // Any register outside 60000–60030 rejects the whole write, so the buffers are read-only.
    if (at < kFirstSettingRegister || at > kLastSettingRegister) return MbusExceptionCode::IllegalDataAddress;
    bool valid = true;
    switch (at) {
      case kTriggerMode:
        valid = value <= 1;
        break;
      case kDelay:
        // The delay must lie in 0–512 whether read signed or unsigned.
        valid = static_cast<std::int16_t>(value) >= 0 && value <= kMaxDelay;
        break;
      case kSampleRate:
        valid = value >= 1 && value <= kMaxSampleRate;
        break;
      case kChannelCount:
        valid = value <= kMaxChannels;
        break;
      case kControl:
        // Armed only with a trigger channel that the filter has.
        valid = value == 0 || (value == 1 && source_.ChannelType(triggerChannel).has_value());
        break;
      default:
        break;
    }
    if (!valid) return MbusExceptionCode::IllegalDataValue;
  }
  return MbusExceptionCode::None;
}

void TraceRecorder::Write(std::uint32_t reference, std::span<const std::uint16_t> values, double now) {
  Advance(now);
  // Control is applied after the loop, so arming in the same write uses the other settings of that
  // write.
  std::optional<std::uint16_t> control;
  for (std::size_t i = 0; i < values.size(); ++i) {
    const std::uint32_t at = reference + static_cast<std::uint32_t>(i);
    if (at < kFirstSettingRegister || at > kLastSettingRegister) continue;
    if (at == kControl) {
      control = values[i];
    } else {
      settings_[at - kFirstSettingRegister] = values[i];
    }
  }
  if (!control) return;
  if (*control == 1) {
    Arm(now);
  } else {
    // Any value but 1 (CheckWrite allows only 0) disarms the recorder or releases its data.
    state_ = Idle;
    buffers_.clear();
  }
}

void TraceRecorder::Arm(double now) {
  recording_ = Recording{};
  recording_.triggerChannel = Setting(kTriggerChannel);
  // The level is a float stored low word first: 60001 low, 60002 high.
  const std::uint32_t levelBits = Setting(kTriggerLevel) | (static_cast<std::uint32_t>(Setting(kTriggerLevel + 1)) << 16);
  recording_.level = std::bit_cast<float>(levelBits);
  recording_.mode = Setting(kTriggerMode);
  // The clamps hold the stored values to CheckWrite's ranges whatever was written.
  recording_.delay = std::clamp<int>(static_cast<std::int16_t>(Setting(kDelay)), 0, kMaxDelay);
  recording_.sampleRate = std::clamp<int>(Setting(kSampleRate), 1, kMaxSampleRate);
  const int count = std::min<int>(Setting(kChannelCount), kMaxChannels);
  for (int i = 0; i < count; ++i) recording_.channels.push_back(Setting(kFirstChannel + static_cast<std::uint32_t>(i)));
  state_ = Armed;
  armedAt_ = now;
  nextScanSample_ = 0;
  holdingSince_ = -1;
  previousHolds_ = false;
  buffers_.clear();
}

void TraceRecorder::Fire(double eventTime) {
  state_ = Fired;
  eventTime_ = eventTime;
  // The last sample, j = 511, lies (511 − delay) periods after the trigger. At rate 32 (1 ms
  // period), delay 12 and a 0.3 s pause, data is ready 0.499 + 0.3 = 0.799 s after firing.
  readyAt_ = eventTime + (kPoints - 1 - recording_.delay) * Period() + pause_;
}

void TraceRecorder::ForceTrigger(double now) {
  Advance(now);
  if (state_ == Armed) Fire(now);
}

void TraceRecorder::ScanForTrigger(double now) {
  // The recorder first needs the samples that go before the trigger.
  const double scanStart = armedAt_ + std::max(pause_, recording_.delay * Period());
  // Rounded so that a period dividing the hold time evenly is not taken once more.
  const std::int64_t holdSamples = static_cast<std::int64_t>(std::ceil(kHoldFireMs / 1000.0 / Period() - 1e-6));
  for (int examined = 0; examined < kMaxScanSamples; ++examined) {
    const std::int64_t k = nextScanSample_;
    const double t = scanStart + static_cast<double>(k) * Period();
    // A sample still in the future ends the call; nextScanSample_ resumes from it next time.
    if (t > now) return;
    ++nextScanSample_;
    const bool holds = Holds(source_.Sample(recording_.triggerChannel, t));
    // The first sample has no predecessor, so it cannot fire as a crossing; if it holds, it starts
    // the hold run.
    if (k == 0) {
      if (holds) holdingSince_ = 0;
    } else if (holds && !previousHolds_) {
      Fire(t);
      return;
    } else if (holds && holdingSince_ >= 0 && k - holdingSince_ >= holdSamples) {
      Fire(t);
      return;
    } else if (!holds) {
      holdingSince_ = -1;
    }
    previousHolds_ = holds;
  }
}

void TraceRecorder::Record() {
  // A channel the source lacks keeps an empty buffer, so buffer indices stay aligned with channel
  // positions.
  buffers_.clear();
  for (const std::uint32_t id : recording_.channels) {
    std::vector<std::uint16_t>& buffer = buffers_.emplace_back();
    const std::optional<std::int32_t> dataType = source_.ChannelType(id);
    if (!dataType) continue;
    buffer.reserve(2 * kPoints);
    for (int j = 0; j < kPoints; ++j) {
      const double t = eventTime_ + (j - recording_.delay) * Period();
      const std::uint32_t bits = ValueBits(*dataType, source_.Sample(id, t));
      buffer.push_back(static_cast<std::uint16_t>(bits));
      buffer.push_back(static_cast<std::uint16_t>(bits >> 16));
    }
  }
}

void TraceRecorder::Advance(double now) {
  if (state_ == Armed) ScanForTrigger(now);
  // A scan that fired long ago moves on to Ready in the same call.
  if (state_ == Fired && now >= readyAt_) {
    Record();
    state_ = Ready;
  }
}

TraceRecorder::State TraceRecorder::CurrentState(double now) {
  Advance(now);
  return state_;
}

}  // namespace quenvar::sim
