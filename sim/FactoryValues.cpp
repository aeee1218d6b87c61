#include "FactoryValues.h"

#include <algorithm>
#include <array>
#include <utility>

#include "platform/CalendarTime.h"

namespace quenvar::sim {

namespace {

constexpr std::uint32_t Ipv4(unsigned a, unsigned b, unsigned c, unsigned d) { return (a << 24) | (b << 16) | (c << 8) | d; }

struct Entry {
  std::uint32_t id;
  double value;
};

// Enumerated settings hold the index of their value text.
constexpr std::array kValues = {
    Entry{1, 40012345},        // serial number
    Entry{2, 2.14},            // control firmware version
    Entry{3, 3},               // hardware revision
    Entry{5, 100.0},           // rated current, A
    Entry{6, 1.07},            // DSP firmware version
    Entry{11, 812},            // precharge cycles
    Entry{12, 17},             // faults so far
    Entry{32, 480},            // maximum mains voltage, V
    Entry{33, 69.3},           // rated reactive power, kvar
    Entry{200, 1},             // language: English
    Entry{201, 1},             // enable input high active
    Entry{202, 2},             // control source: terminal strip
    Entry{231, 38400},         // baud rate
    Entry{233, 0},             // parity none
    Entry{234, 1000},          // communication time-out, ms
    Entry{240, Ipv4(192, 168, 0, 50)},
    Entry{242, Ipv4(255, 255, 255, 0)},
    Entry{243, Ipv4(192, 168, 0, 1)},
    Entry{244, 502},
    Entry{310, 1000},          // CT primary current, A
    Entry{311, 5},             // CT secondary current, A
    Entry{320, 400},           // rated mains voltage, V
    Entry{322, 1},             // phase sequence monitoring on
    Entry{400, 100.0},         // reactive power compensation share, %
    Entry{401, 0.95},
    Entry{402, 1.0},
    Entry{403, 100.0},         // current limit, %
    Entry{404, 2.0},           // ramp time, s
    Entry{405, 1},             // load balancing on
    Entry{407, 50.0},
    Entry{410, 1},             // harmonic compensation on
    Entry{503, 100.0},         // compensation degrees per harmonic, %
    Entry{511, 100.0},
    Entry{513, 100.0},
    Entry{535, 100.0},
    Entry{538, 100.0},
    Entry{545, 10},            // restart delay, s
    Entry{546, 1},             // automatic restart on
    Entry{441, 1.0},           // calibration factors
    Entry{442, 1.0},
    Entry{443, 1.0},
    Entry{444, 1.0},
    Entry{450, 75},            // heat sink warning threshold, degree Celsius
    Entry{451, 85.0},
    Entry{452, 16.0},          // switching frequency, kHz
    Entry{460, 700.0},         // DC link voltage setpoint, V
    Entry{461, 0.8},
};

}  // namespace

std::optional<double> FactoryValues::Initial(std::uint32_t id) const {
  if (id == 232) return unit_;  // the Modbus slave address is the one served
  if (id == 31) {
    // Date of manufacture, on the device's wall clock.
    CalendarTime made;
    made.year = 2022;
    made.month = 5;
    made.day = 17;
    made.hour = 8;
    return static_cast<double>(SecondsFromCalendar(made));
  }
  const auto found = std::find_if(kValues.begin(), kValues.end(), [id](const Entry& e) { return e.id == id; });
  if (found == kValues.end()) return std::nullopt;
  return found->value;
}

std::optional<std::string> FactoryValues::Text(std::uint32_t id) const {
  if (id == 9) return productCode_;
  if (id == 34) return "AHF400-3W-100";
  return std::nullopt;
}

}  // namespace quenvar::sim
