#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace quenvar::sim {

// What a filter fresh from the factory holds in its parameters that are neither measured nor
// computed: device data, counters, and the settings of a commissioned unit. Keyed by the
// parameter id; ids it does not know start at zero.
class FactoryValues {
 public:
  FactoryValues(std::string productCode, int unit) : productCode_(std::move(productCode)), unit_(unit) {}

  std::optional<double> Initial(std::uint32_t id) const;
  // Fixed device texts (data type 9); nullopt for ids without one.
  std::optional<std::string> Text(std::uint32_t id) const;

 private:
  std::string productCode_;
  int unit_;
};

}  // namespace quenvar::sim
