// A recorded 50 Hz channel taken apart by hand: a discrete Fourier transform of the samples
// read from the simulator puts the fundamental at 50 Hz with the amplitude that the rms
// values of the same moment give, for the sample rates 4 and 5 (0.125 and 0.15625 ms).
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <complex>
#include <numbers>

#include "SimMaster.h"

namespace quenvar::test {
namespace {

constexpr double kPi = std::numbers::pi;

// The spectrum at `frequency` of `samples` taken at `sampleRateHz`, as an amplitude.
double Amplitude(const std::vector<double>& samples, std::size_t count, double sampleRateHz, double frequency) {
  std::complex<double> sum;
  for (std::size_t n = 0; n < count; ++n) {
    sum += samples[n] * std::polar(1.0, -2 * kPi * frequency * static_cast<double>(n) / sampleRateHz);
  }
  return 2 * std::abs(sum) / static_cast<double>(count);
}

// The frequency of the strongest component between `low` and `high`, found on a fine grid
// of a Hann-windowed transform of all samples.
double PeakFrequency(const std::vector<double>& samples, double sampleRateHz, double low, double high) {
  const std::size_t count = samples.size();
  std::vector<double> windowed(count);
  for (std::size_t n = 0; n < count; ++n) {
    windowed[n] = samples[n] * (0.5 - 0.5 * std::cos(2 * kPi * static_cast<double>(n) / static_cast<double>(count - 1)));
  }
  double best = low;
  double bestAmplitude = -1;
  for (double f = low; f <= high; f += 0.02) {
    const double amplitude = Amplitude(windowed, count, sampleRateHz, f);
    if (amplitude > bestAmplitude) {
      bestAmplitude = amplitude;
      best = f;
    }
  }
  return best;
}

float ReadFloat(MbusMasterFunctions& master, int reference) {
  float value = 0;
  EXPECT_EQ(master.ReadHoldingFloats(1, reference, std::span(&value, 1)), 0) << reference;
  return value;
}

class TraceAnalysis : public ::testing::TestWithParam<int> {};

TEST_P(TraceAnalysis, FundamentalOfARecorded50HzChannel) {
  const int sampleRate = GetParam();
  SimProcess sim({"--tcp", "0", "--trace-pause", "20"});
  auto master = OpenMaster(sim, Transport::Tcp);
  ASSERT_TRUE(master);

  // What the rms values say just before the recording: the fundamental of the voltage (its
  // rms without the THDu) and of the mains current (its rms without the harmonics).
  const double voltageThd = ReadFloat(*master, 1034) / 100;
  const double voltage = ReadFloat(*master, 1020) / std::sqrt(1 + voltageThd * voltageThd);
  double harmonics = 0;
  for (int order = 3; order <= 25; order += 2) harmonics += std::pow(ReadFloat(*master, 1150 + order - 3), 2);
  const double current = std::sqrt(std::pow(ReadFloat(*master, 1040), 2) - harmonics);
  const std::array<double, 3> currentHarmonics = {ReadFloat(*master, 1152), ReadFloat(*master, 1154),
                                                  ReadFloat(*master, 1158)};

  TraceSetup setup;
  setup.triggerChannel = 110;
  setup.sampleRate = static_cast<std::uint16_t>(sampleRate);
  setup.channels = {110, 120};
  setup.floats = {true, true};
  const TraceRecording recording = RecordTrace(*master, 1, setup);
  ASSERT_EQ(recording.values.size(), 2u);

  const double sampleRateHz = 1.0 / (sampleRate * 0.03125e-3);
  const std::array<double, 2> fundamentals = {voltage, current};
  for (std::size_t channel = 0; channel < 2; ++channel) {
    SCOPED_TRACE(channel == 0 ? "voltage L1" : "mains current L1");
    std::vector<double> samples;
    for (const std::uint32_t bits : recording.values[channel]) samples.push_back(std::bit_cast<float>(bits));
    ASSERT_EQ(samples.size(), 512u);

    const double frequency = PeakFrequency(samples, sampleRateHz, 30, 70);
    EXPECT_NEAR(frequency, 50, 0.3);
    // Over whole periods the transform has no leakage: 3 periods at rate 4, 4 at rate 5.
    const std::size_t perPeriod = static_cast<std::size_t>(std::lround(sampleRateHz / frequency));
    const std::size_t whole = samples.size() / perPeriod * perPeriod;
    const double fundamental = Amplitude(samples, whole, sampleRateHz, sampleRateHz / static_cast<double>(perPeriod));
    EXPECT_NEAR(fundamental, std::numbers::sqrt2 * fundamentals[channel], 0.01 * fundamentals[channel] * std::numbers::sqrt2);

    if (channel == 1) {
      // The current's 5th, 7th and 11th harmonics stand where the harmonic table says.
      const int orders[] = {5, 7, 11};
      for (std::size_t h = 0; h < 3; ++h) {
        const double amplitude =
            Amplitude(samples, whole, sampleRateHz, orders[h] * sampleRateHz / static_cast<double>(perPeriod));
        EXPECT_NEAR(amplitude, std::numbers::sqrt2 * currentHarmonics[h], 0.03 * currentHarmonics[h] + 0.01) << orders[h];
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(SampleRates, TraceAnalysis, ::testing::Values(4, 5),
                         [](const ::testing::TestParamInfo<int>& info) { return "Rate" + std::to_string(info.param); });

}  // namespace
}  // namespace quenvar::test
