/*
 * Derives the RTU end-of-frame silence from the configured bit rate.
 */
#include "FaultPlan.h"

#include <algorithm>

namespace quenvar::sim {

// At 38400 baud, 3.5 characters last about 1 ms, so the 5 ms floor applies.
double FaultPlan::SilenceSeconds() const { return std::max(3.5 * CharacterSeconds(), kMinSilenceSeconds); }

}  // namespace quenvar::sim
