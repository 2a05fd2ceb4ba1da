// I2cDevIoctl.h: the ioctls of i2c-dev decoded from the caller's memory
// as a user-space device sees it: it names the regions of the caller's
// memory it needs (the kernel copies them in and calls again: CUSE's
// retry protocol for ioctls whose arguments hold pointers), then answers
// with the result and the bytes for the regions it writes back.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "ops/I2cDev.h"

namespace ops {

// A region of the caller's memory.
struct UserRegion {
    std::uint64_t address = 0;
    std::uint64_t length = 0;
    bool operator==(const UserRegion &) const = default;
};

struct I2cDevIoctlReply {
    // Asked again with `in` copied in (in order, one after the other) and
    // `out` to be written back; the call comes again with them.
    bool retry = false;
    std::vector<UserRegion> in;
    std::vector<UserRegion> out;
    // Once done: the ioctl's return value, or minus the errno; and the bytes
    // of the `out` regions asked for, in order, on success.
    long result = 0;
    std::vector<std::uint8_t> outData;
};

// One call of ioctl `command` with `argument` (a value or the caller's
// pointer) on an open of the device. `in` holds the regions the previous
// reply asked for, copied in; `outSize` the bytes the caller's out regions
// take (both empty on the first call). Unknown commands answer ENOTTY; the
// bounds and checks are the kernel's (EINVAL for 0 or over 42 messages, a
// message over 8192 bytes, a bad I2C_M_RECV_LEN buffer, a bad SMBus size
// or direction, a null data pointer). A region the caller cannot give is
// the kernel's EFAULT, never seen here.
I2cDevIoctlReply I2cDevIoctl(I2cDevBus &bus, I2cDevClient &client, std::uint32_t command, std::uint64_t argument,
                             std::span<const std::uint8_t> in, std::size_t outSize);

} // namespace ops
