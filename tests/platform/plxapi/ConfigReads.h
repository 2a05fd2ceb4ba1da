// ConfigReads.h: a table of configuration reads, each with the value and
// the status PlxPciConfigRegisterRead must give for it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <span>

#include "devices/PlxApi.h"

namespace testsupport {

struct ConfigRead {
    std::uint32_t bus, slot, offset, value;
    PlxStatus status;
};

inline void ExpectConfigReads(std::span<const ConfigRead> cases)
{
    for (const ConfigRead &c : cases) {
        PlxStatus status = 0;
        EXPECT_EQ(PlxPciConfigRegisterRead(c.bus, c.slot, c.offset, &status), c.value)
            << c.bus << "/" << c.slot << "+" << c.offset;
        EXPECT_EQ(status, c.status) << c.bus << "/" << c.slot << "+" << c.offset;
    }
}

} // namespace testsupport
