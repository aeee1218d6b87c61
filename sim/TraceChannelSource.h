#pragma once

#include <cstdint>
#include <optional>

namespace quenvar::sim {

// What the trace recorder samples: the parameters of the filter by id.
class TraceChannelSource {
 public:
  virtual ~TraceChannelSource() = default;

  // The data type of a parameter that can be recorded; nullopt for an id the filter lacks.
  virtual std::optional<std::int32_t> ChannelType(std::uint32_t id) const = 0;
  // The parameter's value at `t` seconds after start (instantaneous for waveforms).
  virtual double Sample(std::uint32_t id, double t) const = 0;
};

}  // namespace quenvar::sim
