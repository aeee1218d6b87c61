#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace quenvar::sim {

// The live measurements of a filter at work on a three-phase mains with a six-pulse load:
// near 230 V per phase, load currents with 5th, 7th and 11th harmonics, and the filter
// injecting what cancels most of the harmonics and of the reactive current. Every value is a
// function of the time since start and of a few settings, so that rms values, powers, THDi,
// power factors and the sampled waveforms all describe the same operating point.
class MeasuredValues {
 public:
  // The current value of a setting by parameter id; nullopt when the catalogue has none.
  using SettingLookup = std::function<std::optional<double>(std::uint32_t id)>;

  static constexpr std::array<int, 3> kHarmonicOrders = {5, 7, 11};

  // `startInstant`: seconds since 1970 (UTC) at time 0.
  MeasuredValues(SettingLookup settings, std::int64_t startInstant);

  // The value a measured parameter shows at `t` seconds after start; nullopt for ids that
  // are not measured.
  std::optional<double> Value(std::uint32_t id, double t) const;
  // The instantaneous value at `t`: waveforms for voltages and currents, the ripple on the
  // DC link, otherwise Value.
  std::optional<double> Sample(std::uint32_t id, double t) const;
  // Device texts that follow the state (ids 8 and 10).
  std::optional<std::string> Text(std::uint32_t id, double t) const;
  bool IsMeasured(std::uint32_t id) const;

  double Frequency(double t) const;

 private:
  struct Phase {
    double voltage = 0;          // fundamental rms, phase to neutral
    double activeCurrent = 0;    // fundamental, in phase with the voltage
    double loadReactive = 0;     // fundamental, lagging
    double mainsReactive = 0;    // what the filter leaves of it
    std::array<double, 3> loadHarmonics{};   // rms by kHarmonicOrders
    std::array<double, 3> mainsHarmonics{};
  };
  struct OperatingPoint {
    bool running = true;
    double voltageThd = 0;  // ratio of the 5th to the fundamental
    std::array<Phase, 3> phases;
  };

  OperatingPoint At(double t) const;
  double Setting(std::uint32_t id, double fallback) const;
  // Mains phase angle at `t`, the integral of the slowly wandering frequency.
  double Angle(double t) const;
  std::optional<double> PhaseValue(std::uint32_t id, const OperatingPoint& point) const;
  std::optional<double> Waveform(std::uint32_t id, const OperatingPoint& point, double t) const;

  SettingLookup settings_;
  std::int64_t startInstant_;
};

}  // namespace quenvar::sim
