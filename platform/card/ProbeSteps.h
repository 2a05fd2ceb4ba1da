// ProbeSteps.h: the steps of a card's bring-up as the platform judges them for
// the probe (PlxPciProbe): what was found, a verdict, and the fix.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "devices/PlxApi.h"

namespace bench {

struct ProbeStep {
    std::string name;                     // "driver", "LAS0BRD"
    std::uint32_t verdict = PLX_PROBE_PASS; // PLX_PROBE_*
    std::string found;                    // one line
    std::string fix;                      // "" on a pass
};
using ProbeSteps = std::vector<ProbeStep>;

} // namespace bench
