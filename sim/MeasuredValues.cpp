/*
 * Computes the filter's live measurements at t seconds since start from a fixed model of a
 * three-phase load. At builds an operating point from the settings. It holds phase voltages with
 * slow ripple, and a load current split by a fixed power factor into active, reactive and three
 * harmonic parts. It also holds what remains of that current on the mains side after the filter's
 * share. PhaseValue derives RMS, THD, power and imbalance from this point; Value adds counters and
 * clocks, Waveform gives instantaneous trace samples, and Text gives the status texts.
 */
#include "MeasuredValues.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

#include "platform/CalendarTime.h"

namespace quenvar::sim {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kSqrt2 = std::numbers::sqrt2;
// A 120 degree phase shift; phase k lags phase 0 by k times this.
constexpr double kThird = 2.0 * kPi / 3.0;

// Load harmonics as parts of the fundamental, and their phase at the start of a period.
constexpr std::array<double, 3> kLoadHarmonicRatio = {0.22, 0.11, 0.07};
// Only the waveforms use these phases; RMS and THD depend on magnitudes alone.
constexpr std::array<double, 3> kHarmonicPhase = {0.3, 1.1, 2.0};
// The filter's control never cancels a harmonic or the reactive current completely.
constexpr double kHarmonicEffect = 0.92;
// At full share the mains keeps 10% of the load's reactive current, and a harmonic at full degree
// keeps 8%.
constexpr double kReactiveEffect = 0.90;
// Orders of the harmonic table that the load does not draw show the measuring noise.
constexpr double kHarmonicNoiseRatio = 0.0015;
// cos phi of the load.
constexpr double kLoadPowerFactor = 0.86;

double Wave(double t, double period, double phase = 0) { return std::sin(2 * kPi * t / period + phase); }

// A sum of squares, so its square root is the combined RMS of the harmonics.
double HarmonicSum(const std::array<double, 3>& harmonics) {
  double sum = 0;
  for (const double h : harmonics) sum += h * h;
  return sum;
}

double MainsFundamental(double active, double reactive) { return std::hypot(active, reactive); }

// The fundamental phasor of a phase current, rotated to its phase.
std::complex<double> Phasor(double active, double reactive, int phase) {
  // Reactive current lags, hence the negative imaginary part; balanced phases, 120 degrees apart,
  // sum to zero.
  return std::complex<double>(active, -reactive) * std::polar(1.0, -kThird * phase);
}

}  // namespace

MeasuredValues::MeasuredValues(SettingLookup settings, std::int64_t startInstant)
    : settings_(std::move(settings)), startInstant_(startInstant) {}

double MeasuredValues::Setting(std::uint32_t id, double fallback) const {
  if (!settings_) return fallback;
  return settings_(id).value_or(fallback);
}

// Setting 321 equal to 1 selects 60 Hz, anything else 50 Hz, wandering 0.015 Hz either way over 47
// s.
double MeasuredValues::Frequency(double t) const {
  const double nominal = Setting(321, 0) == 1 ? 60.0 : 50.0;
  return nominal + 0.015 * Wave(t, 47.0);
}

// Integrating the frequency, rather than multiplying it by t, keeps the waveforms continuous while
// the frequency wanders.
double MeasuredValues::Angle(double t) const {
  const double nominal = Setting(321, 0) == 1 ? 60.0 : 50.0;
  // Integral of 2 pi (nominal + a sin(2 pi t / T)).
  return 2 * kPi * nominal * t - 0.015 * 47.0 * std::cos(2 * kPi * t / 47.0);
}

// Phase 0 at t = 0 with default settings: 230.9 V, load 80 A, giving 68.8 A active, 40.8 A
// reactive, and 17.6, 8.8 and 5.6 A of harmonics. Running at full share, the mains keeps 4.08 A
// reactive and 1.41, 0.70 and 0.45 A of harmonics. Harmonic compensation also needs setting 410.
MeasuredValues::OperatingPoint MeasuredValues::At(double t) const {
  OperatingPoint point;
  // Control source "direct OFF" stops the filter.
  point.running = Setting(202, 2) != 0;
  const bool harmonicsOn = point.running && Setting(410, 1) != 0;
  const double share = std::clamp(Setting(400, 100), 0.0, 100.0) / 100.0;
  // These three settings pair with kHarmonicOrders by index, in this order.
  const std::array<double, 3> degrees = {Setting(535, 100), Setting(538, 100), Setting(511, 100)};
  const double nominalVoltage = Setting(320, 400) / std::numbers::sqrt3;
  point.voltageThd = (1.8 + 0.3 * Wave(t, 53.0)) / 100.0;
  const double loadAngle = std::acos(kLoadPowerFactor);
  for (int k = 0; k < 3; ++k) {
    Phase& phase = point.phases[static_cast<std::size_t>(k)];
    phase.voltage = nominalVoltage * (1.0 + 0.006 * Wave(t, 31.0, kThird * k));
    const double load = 80.0 + 4.0 * Wave(t, 60.0, 0.7 * k);
    phase.activeCurrent = load * std::cos(loadAngle);
    phase.loadReactive = load * std::sin(loadAngle);
    phase.mainsReactive = phase.loadReactive * (1.0 - (point.running ? kReactiveEffect * share : 0.0));
    for (std::size_t h = 0; h < kHarmonicOrders.size(); ++h) {
      phase.loadHarmonics[h] = load * kLoadHarmonicRatio[h];
      const double cancelled = harmonicsOn ? kHarmonicEffect * std::clamp(degrees[h], 0.0, 100.0) / 100.0 : 0.0;
      phase.mainsHarmonics[h] = phase.loadHarmonics[h] * (1.0 - cancelled);
    }
  }
  return point;
}

// Value and Sample answer only these ids, so every other id keeps its stored setting. Odd ids
// 1003-1025 form the harmonic table.
bool MeasuredValues::IsMeasured(std::uint32_t id) const {
  if (id >= 1003 && id <= 1025 && id % 2 == 1) return true;
  switch (id) {
    case 4: case 20: case 21: case 22: case 23: case 24: case 25: case 28: case 29:
    case 160: case 161: case 162: case 170: case 171: case 172:
      return true;
    default:
      return (id >= 100 && id <= 117) || (id >= 120 && id <= 125) || (id >= 130 && id <= 136) ||
             (id >= 140 && id <= 143) || (id >= 150 && id <= 154);
  }
}

// phaseOf maps a group's three consecutive ids to phases 0-2. Powers sum voltage times current
// over the phases, divided by 1000. Ids not derived from the operating point give nullopt.
std::optional<double> MeasuredValues::PhaseValue(std::uint32_t id, const OperatingPoint& point) const {
  const auto phaseOf = [&](std::uint32_t first) -> const Phase& { return point.phases[id - first]; };
  const auto mainsRms = [](const Phase& p) {
    return std::sqrt(p.activeCurrent * p.activeCurrent + p.mainsReactive * p.mainsReactive + HarmonicSum(p.mainsHarmonics));
  };
  const auto loadRms = [](const Phase& p) {
    return std::sqrt(p.activeCurrent * p.activeCurrent + p.loadReactive * p.loadReactive + HarmonicSum(p.loadHarmonics));
  };
  const auto filterRms = [](const Phase& p) {
    const double reactive = p.loadReactive - p.mainsReactive;
    double sum = reactive * reactive;
    for (std::size_t h = 0; h < p.loadHarmonics.size(); ++h) {
      const double injected = p.loadHarmonics[h] - p.mainsHarmonics[h];
      sum += injected * injected;
    }
    return std::sqrt(sum);
  };
  const auto mainsThd = [](const Phase& p) {
    return 100.0 * std::sqrt(HarmonicSum(p.mainsHarmonics)) / MainsFundamental(p.activeCurrent, p.mainsReactive);
  };
  const auto loadThd = [](const Phase& p) {
    return 100.0 * std::sqrt(HarmonicSum(p.loadHarmonics)) / MainsFundamental(p.activeCurrent, p.loadReactive);
  };
  const auto voltageRms = [&](const Phase& p) { return p.voltage * std::sqrt(1.0 + point.voltageThd * point.voltageThd); };
  // The phasor difference of two phase voltages; 230.9 V per phase gives about 400 V between
  // lines.
  const auto lineVoltage = [&](int a, int b) {
    const std::complex<double> va = std::polar(point.phases[a].voltage, -kThird * a);
    const std::complex<double> vb = std::polar(point.phases[b].voltage, -kThird * b);
    return std::abs(va - vb) * std::sqrt(1.0 + point.voltageThd * point.voltageThd);
  };
  const auto sumPower = [&](auto current) {
    double sum = 0;
    for (const Phase& p : point.phases) sum += p.voltage * current(p);
    return sum / 1000.0;
  };
  const double active = sumPower([](const Phase& p) { return p.activeCurrent; });
  const double reactive = sumPower([](const Phase& p) { return p.mainsReactive; });

  if (id >= 110 && id <= 112) return voltageRms(phaseOf(110));
  if (id >= 120 && id <= 122) return mainsRms(phaseOf(120));
  if (id >= 123 && id <= 125) return mainsThd(phaseOf(123));
  if (id >= 130 && id <= 132) return loadRms(phaseOf(130));
  if (id >= 133 && id <= 135) return loadThd(phaseOf(133));
  if (id >= 140 && id <= 142) return filterRms(phaseOf(140));
  if (id >= 150 && id <= 152) {
    const Phase& p = phaseOf(150);
    return p.activeCurrent / MainsFundamental(p.activeCurrent, p.mainsReactive);
  }
  // Phase 0 only. Orders the load draws give their mains harmonic current; any other order gives
  // noise of 0.15% of the fundamental, about 0.10 A for 68.9 A.
  if (id >= 1003 && id <= 1025) {
    const Phase& p = point.phases[0];
    const int order = static_cast<int>(id - 1000);
    for (std::size_t h = 0; h < kHarmonicOrders.size(); ++h) {
      if (kHarmonicOrders[h] == order) return p.mainsHarmonics[h];
    }
    return kHarmonicNoiseRatio * MainsFundamental(p.activeCurrent, p.mainsReactive);
  }
  switch (id) {
    case 101: {
      double sum = 0;
      for (const Phase& p : point.phases) sum += mainsThd(p);
      return sum / 3.0;
    }
    case 102:
      return active / std::hypot(active, reactive);
    case 104: {
      double largest = 0;
      for (const Phase& p : point.phases) largest = std::max(largest, filterRms(p));
      // The largest filter current as a percentage of setting 5. In the example above, phase 0
      // carries about 41.3 A (36.7 A reactive plus harmonics), which is 41.3% of the default 100.
      return 100.0 * largest / Setting(5, 100.0);
    }
    case 105:
      return reactive;
    case 106: {
      double sum = 0;
      for (const Phase& p : point.phases) sum += voltageRms(p) * mainsRms(p);
      return sum / 1000.0;
    }
    case 107:
      return active;
    case 108:
    // The magnitude of the three fundamental phasors' sum, with mains reactive current for 108 and
    // load reactive current for 136. Harmonics are left out, so balanced phases give nearly zero.
    case 136: {
      std::complex<double> sum;
      for (int k = 0; k < 3; ++k) {
        const Phase& p = point.phases[static_cast<std::size_t>(k)];
        sum += Phasor(p.activeCurrent, id == 108 ? p.mainsReactive : p.loadReactive, k);
      }
      return std::abs(sum);
    }
    case 113:
      return lineVoltage(0, 1);
    case 114:
      return lineVoltage(1, 2);
    case 115:
      return lineVoltage(2, 0);
    case 116: {
      double mean = 0;
      for (const Phase& p : point.phases) mean += p.voltage / 3.0;
      double deviation = 0;
      for (const Phase& p : point.phases) deviation = std::max(deviation, std::abs(p.voltage - mean));
      // The largest deviation of a phase voltage from the mean, as a percentage of the mean.
      return 100.0 * deviation / mean;
    }
    case 117:
      return 100.0 * point.voltageThd;
    case 143:
      return point.running ? 0.4 : 0.0;
    case 153: {
      const Phase& p = point.phases[0];
      return std::atan2(p.mainsReactive, p.activeCurrent) * 180.0 / kPi;
    }
    case 154:
      return sumPower([](const Phase& p) { return p.loadReactive - p.mainsReactive; });
    default:
      return std::nullopt;
  }
}

// Values fixed by the operating point come from PhaseValue. Counters grow with hours since start:
// value 4 reads 18342.5 after 1800 s, and 170 and 171 add present power times those hours.
std::optional<double> MeasuredValues::Value(std::uint32_t id, double t) const {
  if (!IsMeasured(id)) return std::nullopt;
  const OperatingPoint point = At(t);
  if (const std::optional<double> value = PhaseValue(id, point)) return value;
  const double utilisation = PhaseValue(104, point).value_or(0);
  const double hours = t / 3600.0;
  switch (id) {
    case 100:
      return Frequency(t);
    case 103:
      // Without the filter working the DC link holds the rectified mains peak.
      return point.running ? Setting(460, 700.0) + 1.5 * Wave(t, 13.0) : std::numbers::sqrt2 * Setting(320, 400);
    case 109:
      return 0;  // clockwise
    case 160:
      return 41 + 1.5 * Wave(t, 71.0);
    case 161:
      return 27 + 0.5 * Wave(t, 97.0);
    case 162:
      return point.running ? 2650 + 40 * Wave(t, 19.0) : 0;
    case 22:
      return 38 + 0.2 * utilisation + 0.5 * Wave(t, 29.0);
    case 28:
      return 33.5 + 0.3 * Wave(t, 83.0);
    case 170:
      return 152340 + PhaseValue(105, point).value_or(0) * hours;
    case 171:
      return 481200 + PhaseValue(107, point).value_or(0) * hours;
    case 172:
      return 3;
    case 4:
      return 18342 + hours;
    case 29:
      return 17110 + hours;
    case 20:
      return point.running ? 2 : 0;  // Running or Off
    case 21:
      return 0;
    case 23: {
      // Seconds counted by the device's wall clock.
      const std::int64_t now = startInstant_ + static_cast<std::int64_t>(t);
      const std::optional<CalendarTime> local = LocalFromInstant(now);
      // The local calendar time is turned back into seconds; the raw instant is used when no local
      // time is available.
      return static_cast<double>(local ? SecondsFromCalendar(*local) : now);
    }
    case 24: {
      // The self-test ran at 06:00 today.
      std::optional<CalendarTime> local = LocalFromInstant(startInstant_);
      if (!local) return static_cast<double>(startInstant_);
      local->hour = 6;
      local->minute = 0;
      local->second = 0;
      return static_cast<double>(InstantFromLocal(*local).value_or(startInstant_));
    }
    case 25:
      return 3 * 3600 + 25 * 60 + t;
    default:
      return std::nullopt;
  }
}

// Instantaneous trace values. The sqrt 2 factor turns RMS into peak, and voltages carry a fifth
// harmonic sized by the THD. Reactive current enters as a negative cosine, a quarter period
// behind. Ids without a waveform give nullopt.
std::optional<double> MeasuredValues::Waveform(std::uint32_t id, const OperatingPoint& point, double t) const {
  const double angle = Angle(t);
  const auto voltage = [&](int k) {
    const double a = angle - kThird * k;
    const double u = point.phases[static_cast<std::size_t>(k)].voltage;
    return kSqrt2 * u * (std::sin(a) + point.voltageThd * std::sin(5 * a + 0.4));
  };
  const auto current = [&](int k, bool mains) {
    const Phase& p = point.phases[static_cast<std::size_t>(k)];
    const double a = angle - kThird * k;
    double value = p.activeCurrent * std::sin(a) - (mains ? p.mainsReactive : p.loadReactive) * std::cos(a);
    const auto& harmonics = mains ? p.mainsHarmonics : p.loadHarmonics;
    for (std::size_t h = 0; h < harmonics.size(); ++h) {
      value += harmonics[h] * std::sin(kHarmonicOrders[h] * a + kHarmonicPhase[h]);
    }
    return kSqrt2 * value;
  };
  const auto sumOf = [&](auto each) { return each(0) + each(1) + each(2); };
  if (id >= 110 && id <= 112) return voltage(static_cast<int>(id - 110));
  if (id >= 113 && id <= 115) {
    const int k = static_cast<int>(id - 113);
    return voltage(k) - voltage((k + 1) % 3);
  }
  if (id >= 120 && id <= 122) return current(static_cast<int>(id - 120), true);
  if (id >= 130 && id <= 132) return current(static_cast<int>(id - 130), false);
  // The filter supplies the difference between load and mains.
  if (id >= 140 && id <= 142) {
    const int k = static_cast<int>(id - 140);
    return current(k, false) - current(k, true);
  }
  switch (id) {
    case 108:
      return sumOf([&](int k) { return current(k, true); });
    case 136:
      return sumOf([&](int k) { return current(k, false); });
    case 103:
      // The DC link value, plus a ripple at six times the mains angle while running.
      return Value(103, t).value_or(0) + (point.running ? 2.0 * std::sin(6 * angle) : 0.0);
    default:
      return std::nullopt;
  }
}

// Waveform ids give an instantaneous sample; other measured ids give their slow value.
std::optional<double> MeasuredValues::Sample(std::uint32_t id, double t) const {
  if (!IsMeasured(id)) return std::nullopt;
  if (const std::optional<double> wave = Waveform(id, At(t), t)) return wave;
  return Value(id, t);
}

std::optional<std::string> MeasuredValues::Text(std::uint32_t id, double t) const {
  // Setting 200 at 0 selects German; any other value, including the default 1, selects English.
  const bool english = Setting(200, 1) != 0;
  if (id == 8) {
    const bool running = At(t).running;
    if (english) return running ? "Running" : "Off";
    return running ? "Betrieb" : "Aus";
  }
  if (id == 10) return english ? "No error" : "Kein Fehler";
  return std::nullopt;
}

}  // namespace quenvar::sim
