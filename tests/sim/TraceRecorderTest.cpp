// The trace recorder on channels of a known shape, with the test's own clock: its states and
// pauses, where the trigger sample lies for every delay, the sample period, the value types,
// and the settings it refuses.
#include "TraceRecorder.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <map>
#include <numbers>
#include <vector>

#include "TraceChannelSource.h"
#include "modbus/MbusExceptionCode.h"
#include "params/DataType.h"

namespace quenvar::test {
namespace {

using sim::TraceRecorder;

constexpr std::uint32_t kSine = 1;      // 50 Hz, amplitude 100, float
constexpr std::uint32_t kSteady = 2;    // 5, 16-bit unsigned
constexpr std::uint32_t kHigh = 3;      // 7.5, float
constexpr std::uint32_t kNegative = 4;  // -3, 32-bit signed

// Channel types by id, with nullopt for any id the filter lacks.
class Channels : public sim::TraceChannelSource {
 public:
  std::optional<std::int32_t> ChannelType(std::uint32_t id) const override {
    switch (id) {
      case kSine:
      case kHigh:
        return DataType::Float;
      case kSteady:
        return DataType::UInt16Alt;
      case kNegative:
        return DataType::Int32;
      default:
        return std::nullopt;
    }
  }
  // Every time the sine is sampled is recorded, so tests can measure the spacing of samples. Times
  // is mutable because Sample is const.
  double Sample(std::uint32_t id, double t) const override {
    if (id == kSine) {
      times.push_back(t);
      return 100 * std::sin(2 * std::numbers::pi * 50 * t);
    }
    // Every other id, unknown ones included, reads as -3.
    return id == kSteady ? 5 : id == kHigh ? 7.5 : -3;
  }
  mutable std::vector<double> times;
};

// By default the sine is the trigger at level 0 with mode 0, delay 0 and rate 5, and only the sine
// is recorded.
struct Settings {
  std::uint16_t channel = kSine;
  float level = 0;
  std::uint16_t mode = 0;
  std::uint16_t delay = 0;
  std::uint16_t rate = 5;
  std::vector<std::uint16_t> recorded = {kSine};
};

constexpr int kPauseMs = 100;

class TraceRecorderTest : public ::testing::Test {
 protected:
  // Writes seven registers from kTriggerChannel: channel, the level's float bits low word first,
  // mode, delay, rate and the count of recorded channels. Then come the channel ids from
  // kFirstChannel, then 1 to kControl. The settings and control writes are checked first, and the
  // first non-zero code is returned without writing further; the channel list write is not
  // checked.
  std::uint8_t Arm(const Settings& s, double now) {
    const std::uint32_t level = std::bit_cast<std::uint32_t>(s.level);
    std::vector<std::uint16_t> registers = {s.channel, static_cast<std::uint16_t>(level),
                                            static_cast<std::uint16_t>(level >> 16), s.mode, s.delay, s.rate,
                                            static_cast<std::uint16_t>(s.recorded.size())};
    const std::uint8_t code = recorder.CheckWrite(TraceRecorder::kTriggerChannel, registers);
    if (code != 0) return code;
    recorder.Write(TraceRecorder::kTriggerChannel, registers, now);
    recorder.Write(TraceRecorder::kFirstChannel, s.recorded, now);
    const std::uint16_t one = 1;
    if (const std::uint8_t armed = recorder.CheckWrite(TraceRecorder::kControl, std::span(&one, 1))) return armed;
    recorder.Write(TraceRecorder::kControl, std::span(&one, 1), now);
    return 0;
  }
  std::uint16_t Register(std::uint32_t reference, double now) {
    std::uint16_t value = 0;
    recorder.Read(reference, std::span(&value, 1), now);
    return value;
  }
  // A channel's buffer starts at (channel + 2) * kBufferBase. Its first two registers hold the
  // sample count, low word first.
  std::uint32_t Count(int channel, double now) {
    const std::uint32_t base = (static_cast<std::uint32_t>(channel) + 2) * TraceRecorder::kBufferBase;
    return Register(base, now) | (static_cast<std::uint32_t>(Register(base + 1, now)) << 16);
  }
  // Sample j takes two registers at base + 2 + 2j, low word first. With 512 samples, a buffer
  // spans 2 + 1024 = 1026 registers, as in the 10000 to 11025 range of the last test.
  std::uint32_t Bits(int channel, int j, double now) {
    const std::uint32_t at = (static_cast<std::uint32_t>(channel) + 2) * TraceRecorder::kBufferBase + 2 + 2 * static_cast<std::uint32_t>(j);
    return Register(at, now) | (static_cast<std::uint32_t>(Register(at + 1, now)) << 16);
  }
  float Value(int channel, int j, double now) { return std::bit_cast<float>(Bits(channel, j, now)); }
  void Release(double now) {
    const std::uint16_t zero = 0;
    // Writing 0 to control releases the recording.
    recorder.Write(TraceRecorder::kControl, std::span(&zero, 1), now);
  }

  Channels channels;
  // Every recorder here waits kPauseMs, 0.1 s, before it watches for the trigger and again after
  // recording.
  TraceRecorder recorder{channels, kPauseMs};
};

TEST_F(TraceRecorderTest, GoesFromArmedToFiredToReadyAndBackWhenReleased) {
  const double armed = 1.0;
  Settings settings;
  settings.delay = 100;
  // Armed at 1.0 with delay 100, the recorder stays armed through the 0.1 s pause. A 50 Hz sine
  // has a 20 ms period, so by 21 ms after the pause it has fired.
  ASSERT_EQ(Arm(settings, armed), 0);
  EXPECT_EQ(recorder.CurrentState(armed), TraceRecorder::Armed);
  EXPECT_EQ(recorder.CurrentState(armed + 0.099), TraceRecorder::Armed);
  // A 50 Hz sine crosses zero upwards within one period after the pause.
  EXPECT_EQ(recorder.CurrentState(armed + 0.1 + 0.021), TraceRecorder::Fired);
  EXPECT_EQ(Count(0, armed + 0.121), 0u);
  // 411 samples after the trigger at 0.15625 ms, then the pause again.
  const double recorded = 411 * 5 * TraceRecorder::kSampleUnitSeconds + 0.1;
  EXPECT_EQ(recorder.CurrentState(armed + 0.1 + recorded - 0.001), TraceRecorder::Fired);
  // The recording ends by the trigger allowance of 0.121 s plus that time. Channel 0 then holds
  // all 512 samples, and channel 1, never listed, holds none.
  const double ready = armed + 0.121 + recorded;
  EXPECT_EQ(recorder.CurrentState(ready), TraceRecorder::Ready);
  EXPECT_EQ(Register(TraceRecorder::kControl, ready), TraceRecorder::Ready);
  EXPECT_EQ(Count(0, ready), 512u);
  EXPECT_EQ(Count(1, ready), 0u);
  // Releasing clears the counts and the sample buffers.
  Release(ready);
  EXPECT_EQ(recorder.CurrentState(ready), TraceRecorder::Idle);
  EXPECT_EQ(Count(0, ready), 0u);
  EXPECT_EQ(Bits(0, 0, ready), 0u);
  // The settings stay for the next recording.
  EXPECT_EQ(Register(TraceRecorder::kDelay, ready), 100);
}

TEST_F(TraceRecorderTest, TheDelayPutsTheTriggerSampleAtItsIndex) {
  struct Case {
    std::uint16_t delay;
    std::uint16_t mode;
    float level;
  };
  // For each case, the sample at index delay must meet the condition and the one before must not.
  // Mode 0 means above the level and mode 1 below it. With delay 512 the trigger falls just past
  // the buffer, so only sample 511 is checked. At rate 4 a recording takes well under the 1 s
  // allowed per case.
  const Case cases[] = {{0, 0, 0},    {1, 0, 50},   {256, 0, 0},  {511, 1, 0},
                        {512, 0, 50}, {100, 1, -50}, {300, 1, 99}, {7, 0, -99}};
  double now = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "delay " << c.delay << " mode " << c.mode << " level " << c.level);
    Settings settings;
    settings.delay = c.delay;
    settings.mode = c.mode;
    settings.level = c.level;
    settings.rate = 4;
    ASSERT_EQ(Arm(settings, now), 0);
    now += 1.0;
    ASSERT_EQ(recorder.CurrentState(now), TraceRecorder::Ready);
    ASSERT_EQ(Count(0, now), 512u);
    const auto holds = [&](float value) { return c.mode == 0 ? value > c.level : value < c.level; };
    if (c.delay < 512) {
      EXPECT_TRUE(holds(Value(0, c.delay, now)));
    }
    if (c.delay > 0) {
      EXPECT_FALSE(holds(Value(0, c.delay - 1, now)));
    }
    Release(now);
  }
}

TEST_F(TraceRecorderTest, SamplesLieOneSamplePeriodApart) {
  double now = 5;
  // Rate 1 gives 0.03125 ms per sample and rate 1000 gives 31.25 ms. The 600 s wait covers even
  // the slowest recording.
  for (const std::uint16_t rate : {1, 4, 5, 1000}) {
    Settings settings;
    settings.rate = rate;
    settings.delay = 20;
    ASSERT_EQ(Arm(settings, now), 0);
    // A long period takes its time: 492 samples of up to 31 ms.
    now += 600;
    ASSERT_EQ(recorder.CurrentState(now), TraceRecorder::Ready) << rate;
    // The last 512 times asked for are the recording's, in order.
    ASSERT_GE(channels.times.size(), 512u);
    const std::vector<double> times(channels.times.end() - 512, channels.times.end());
    const double period = rate * 0.03125e-3;
    for (std::size_t j = 1; j < times.size(); ++j) ASSERT_NEAR(times[j] - times[j - 1], period, 1e-9) << rate;
    for (std::size_t j = 0; j < times.size(); ++j) {
      // Each stored float must equal the sine at the exact time it was sampled.
      ASSERT_FLOAT_EQ(Value(0, static_cast<int>(j), now), static_cast<float>(100 * std::sin(2 * std::numbers::pi * 50 * times[j])));
    }
    Release(now);
    channels.times.clear();
  }
}

TEST_F(TraceRecorderTest, AChannelAlreadyPastTheLevelFiresAfterAShortTime) {
  const double armed = 2;
  Settings settings;
  settings.channel = kHigh;
  settings.level = 5;
  // The 7.5 channel is above level 5 from the start. With 1 ms samples, it must still be armed 95
  // ms after the pause ends and fired by 105 ms.
  settings.rate = 32;  // 1 ms
  ASSERT_EQ(Arm(settings, armed), 0);
  const double watching = armed + 0.1;
  EXPECT_EQ(recorder.CurrentState(watching + 0.095), TraceRecorder::Armed);
  EXPECT_EQ(recorder.CurrentState(watching + 0.105), TraceRecorder::Fired);
}

TEST_F(TraceRecorderTest, AChannelThatNeverReachesTheLevelWaitsUntilForcedOrDisarmed) {
  Settings settings;
  // Level 150 lies above the sine's amplitude of 100, so the trigger never comes by itself.
  // ForceTrigger fires at once, and a second later the recording is ready.
  settings.level = 150;
  ASSERT_EQ(Arm(settings, 0), 0);
  EXPECT_EQ(recorder.CurrentState(30), TraceRecorder::Armed);
  recorder.ForceTrigger(30);
  EXPECT_EQ(recorder.CurrentState(30), TraceRecorder::Fired);
  EXPECT_EQ(recorder.CurrentState(31), TraceRecorder::Ready);

  // Re-arming a ready recorder works. Releasing it while armed returns it to idle.
  ASSERT_EQ(Arm(settings, 40), 0);
  EXPECT_EQ(recorder.CurrentState(45), TraceRecorder::Armed);
  Release(45);
  EXPECT_EQ(recorder.CurrentState(100), TraceRecorder::Idle);
  // Forcing a recorder that is not armed does nothing.
  recorder.ForceTrigger(100);
  EXPECT_EQ(recorder.CurrentState(100), TraceRecorder::Idle);
}

TEST_F(TraceRecorderTest, ValuesAreFloatsForFloatChannelsAndSigned32BitOtherwise) {
  Settings settings;
  // A float channel stores its float bits: 7.5. A 16-bit unsigned channel stores the integer 5. A
  // signed 32-bit channel stores -3 as 0xFFFFFFFD. The unknown id 99 records nothing, and slot 5,
  // beyond the five listed, stays empty.
  settings.recorded = {kHigh, kSteady, kNegative, 99, kSine};
  ASSERT_EQ(Arm(settings, 0), 0);
  ASSERT_EQ(recorder.CurrentState(2), TraceRecorder::Ready);
  EXPECT_EQ(Count(0, 2), 512u);
  EXPECT_FLOAT_EQ(Value(0, 511, 2), 7.5f);
  EXPECT_EQ(Bits(1, 0, 2), 5u);
  EXPECT_EQ(static_cast<std::int32_t>(Bits(2, 100, 2)), -3);
  // A parameter the filter does not have records nothing.
  EXPECT_EQ(Count(3, 2), 0u);
  EXPECT_EQ(Count(4, 2), 512u);
  EXPECT_EQ(Count(5, 2), 0u);
}

TEST_F(TraceRecorderTest, SettingsOutOfTheirRangeAreRefused) {
  struct Case {
    std::uint32_t reference;
    std::vector<std::uint16_t> values;
    std::uint8_t code;
  };
  const std::uint8_t value = MbusExceptionCode::IllegalDataValue;
  // Registers 60000-60030 in one write: a trigger channel, rate 5, one channel, armed.
  const auto everything = [](std::uint16_t trigger) {
    std::vector<std::uint16_t> registers(31, 0);
    registers[0] = trigger;
    registers[5] = 5;
    registers[6] = 1;
    registers[10] = kSine;
    registers[30] = 1;
    return registers;
  };
  // Mode is 0 or 1, delay 0 to 512, rate 1 to 32000, channel count up to 10, and control 0 or 1.
  // On this fresh recorder, writing 1 to control alone is refused. One write that sets a known
  // trigger channel and arms is accepted, while unknown channel 77 is refused. A write into buffer
  // register 10000 gets IllegalDataAddress.
  const Case cases[] = {
      {TraceRecorder::kTriggerMode, {2}, value},       {TraceRecorder::kTriggerMode, {1}, 0},
      {TraceRecorder::kDelay, {513}, value},           {TraceRecorder::kDelay, {0xFFFF}, value},
      {TraceRecorder::kDelay, {512}, 0},               {TraceRecorder::kSampleRate, {0}, value},
      {TraceRecorder::kSampleRate, {32001}, value},    {TraceRecorder::kSampleRate, {32000}, 0},
      {TraceRecorder::kChannelCount, {11}, value},     {TraceRecorder::kChannelCount, {10}, 0},
      {TraceRecorder::kControl, {2}, value},           {TraceRecorder::kControl, {0}, 0},
      // Armed only with a trigger channel the filter has, also when set in the same write.
      {TraceRecorder::kControl, {1}, value},
      {TraceRecorder::kTriggerChannel, everything(kSine), 0},
      {TraceRecorder::kTriggerChannel, everything(77), value},
      {10000, {1}, MbusExceptionCode::IllegalDataAddress},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(recorder.CheckWrite(c.reference, c.values), c.code) << c.reference << " " << c.values[0];
  }

  // One write that sets everything and arms, as a master may send it.
  recorder.Write(TraceRecorder::kTriggerChannel, everything(kSine), 0);
  EXPECT_EQ(recorder.CurrentState(0), TraceRecorder::Armed);
  EXPECT_EQ(Register(TraceRecorder::kSampleRate, 0), 5);
}

TEST(TraceRecorderRegisters, OccupiesTheSettingsAndTheTenChannelBuffers) {
  struct Case {
    std::uint32_t reference;
    bool occupied;
  };
  // Occupied: settings at 60000 to 60006, channel ids at 60010 to 60019, control at 60030, and ten
  // buffers of 1026 registers from 10000, 15000, up to 55000. The gaps between them stay free.
  const Case cases[] = {{59999, false}, {60000, true},  {60006, true},  {60007, false}, {60009, false},
                        {60010, true},  {60019, true},  {60020, false}, {60029, false}, {60030, true},
                        {60031, false}, {9999, false},  {10000, true},  {11025, true},  {11026, false},
                        {15000, true},  {55000, true},  {56025, true},  {56026, false}};
  for (const Case& c : cases) EXPECT_EQ(TraceRecorder::Occupies(c.reference), c.occupied) << c.reference;
}

}  // namespace
}  // namespace quenvar::test
