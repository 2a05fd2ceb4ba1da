// I2cDevIoctl.cpp: each ioctl's arguments read step by step from the
// caller's memory, with the kernel's checks in the kernel's order.
#include "ops/I2cDevIoctl.h"

#include <linux/i2c-dev.h>
#include <linux/i2c.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

namespace ops {

namespace {

// The layouts of the 64-bit caller's structures.
constexpr std::size_t kRdwrBytes = 16;    // struct i2c_rdwr_ioctl_data: msgs, nmsgs
constexpr std::size_t kMessageBytes = 16; // struct i2c_msg: addr, flags, len, buf
constexpr std::size_t kSmbusBytes = 16;   // struct i2c_smbus_ioctl_data: read_write, command, size, data
static_assert(sizeof(i2c_rdwr_ioctl_data) == kRdwrBytes && sizeof(i2c_msg) == kMessageBytes &&
              sizeof(i2c_smbus_ioctl_data) == kSmbusBytes && sizeof(i2c_smbus_data) == sizeof(SmbusData));

template <typename T> T Load(std::span<const std::uint8_t> bytes, std::size_t at)
{
    T value;
    std::memcpy(&value, bytes.data() + at, sizeof value);
    return value;
}

I2cDevIoctlReply Done(long result)
{
    I2cDevIoctlReply reply;
    reply.result = result;
    return reply;
}

I2cDevIoctlReply Retry(std::vector<UserRegion> in, std::vector<UserRegion> out)
{
    I2cDevIoctlReply reply;
    reply.retry = true;
    reply.in = std::move(in);
    reply.out = std::move(out);
    return reply;
}

std::uint64_t Total(const std::vector<UserRegion> &regions)
{
    std::uint64_t total = 0;
    for (const UserRegion &region : regions)
        total += region.length;
    return total;
}

// A zero-length region is left out of what is asked: it copies nothing.
void Ask(std::vector<UserRegion> &regions, std::uint64_t address, std::uint64_t length)
{
    if (length > 0)
        regions.push_back({address, length});
}

I2cDevIoctlReply Rdwr(I2cDevBus &bus, std::uint64_t argument, std::span<const std::uint8_t> in, std::size_t outSize)
{
    std::vector<UserRegion> wanted{{argument, kRdwrBytes}};
    if (in.size() < kRdwrBytes)
        return Retry(wanted, {});
    const auto rdwr = Load<i2c_rdwr_ioctl_data>(in, 0);
    const std::uint64_t table = reinterpret_cast<std::uintptr_t>(rdwr.msgs);
    if (table == 0 || rdwr.nmsgs == 0 || rdwr.nmsgs > kI2cDevMaxMessages)
        return Done(-EINVAL);
    wanted.push_back({table, rdwr.nmsgs * kMessageBytes});
    if (in.size() < Total(wanted))
        return Retry(wanted, {});
    std::vector<i2c_msg> headers(rdwr.nmsgs);
    std::memcpy(headers.data(), in.data() + kRdwrBytes, rdwr.nmsgs * kMessageBytes);
    // The kernel copies in every message's buffer, a read's too (an
    // I2C_M_RECV_LEN read's first byte counts); reads are written back.
    std::vector<UserRegion> out;
    for (const i2c_msg &message : headers) {
        if (message.len > kI2cDevMaxLength)
            return Done(-EINVAL);
        const std::uint64_t buffer = reinterpret_cast<std::uintptr_t>(message.buf);
        Ask(wanted, buffer, message.len);
        if ((message.flags & I2C_M_RD) != 0)
            Ask(out, buffer, message.len);
    }
    if (in.size() < Total(wanted) || outSize < Total(out))
        return Retry(wanted, out);

    std::vector<I2cDevMessage> messages(rdwr.nmsgs);
    std::size_t at = kRdwrBytes + rdwr.nmsgs * kMessageBytes;
    for (std::size_t m = 0; m < headers.size(); ++m) {
        const i2c_msg &message = headers[m];
        const std::uint8_t *bytes = in.data() + at;
        at += message.len;
        if ((message.flags & I2C_M_TEN) != 0 || message.addr > 0x7F)
            return Done(-EINVAL); // no 10-bit addressing on these masters
        messages[m].address = message.addr;
        messages[m].flags = message.flags;
        std::size_t length = message.len;
        if ((message.flags & I2C_M_RECV_LEN) != 0) {
            if ((message.flags & I2C_M_RD) == 0 || message.len == 0 || bytes[0] < 1 ||
                message.len < bytes[0] + kSmbusBlockMax)
                return Done(-EINVAL);
            length = bytes[0];
        }
        messages[m].data.assign(bytes, bytes + length);
    }
    if (const int error = bus.Transfer(messages); error != 0)
        return Done(-error);
    I2cDevIoctlReply reply = Done(long(rdwr.nmsgs));
    at = kRdwrBytes + rdwr.nmsgs * kMessageBytes;
    for (std::size_t m = 0; m < headers.size(); ++m) {
        const std::uint8_t *bytes = in.data() + at;
        at += headers[m].len;
        if ((headers[m].flags & I2C_M_RD) == 0)
            continue;
        // What was read, then what the caller's buffer held past it (an
        // I2C_M_RECV_LEN read fills only its count's bytes).
        const std::vector<std::uint8_t> &read = messages[m].data;
        reply.outData.insert(reply.outData.end(), read.begin(), read.end());
        reply.outData.insert(reply.outData.end(), bytes + read.size(), bytes + headers[m].len);
    }
    return reply;
}

I2cDevIoctlReply Smbus(I2cDevBus &bus, const I2cDevClient &client, std::uint64_t argument,
                       std::span<const std::uint8_t> in, std::size_t outSize)
{
    std::vector<UserRegion> wanted{{argument, kSmbusBytes}};
    if (in.size() < kSmbusBytes)
        return Retry(wanted, {});
    const auto call = Load<i2c_smbus_ioctl_data>(in, 0);
    std::uint32_t size = call.size;
    switch (size) {
    case I2C_SMBUS_QUICK:
    case I2C_SMBUS_BYTE:
    case I2C_SMBUS_BYTE_DATA:
    case I2C_SMBUS_WORD_DATA:
    case I2C_SMBUS_PROC_CALL:
    case I2C_SMBUS_BLOCK_DATA:
    case I2C_SMBUS_I2C_BLOCK_BROKEN:
    case I2C_SMBUS_I2C_BLOCK_DATA:
    case I2C_SMBUS_BLOCK_PROC_CALL: break;
    default: return Done(-EINVAL);
    }
    if (call.read_write != I2C_SMBUS_READ && call.read_write != I2C_SMBUS_WRITE)
        return Done(-EINVAL);
    SmbusData data;
    if (size == I2C_SMBUS_QUICK || (size == I2C_SMBUS_BYTE && call.read_write == I2C_SMBUS_WRITE))
        return Done(-bus.Smbus(client, call.read_write, call.command, size, data));
    const std::uint64_t pointer = reinterpret_cast<std::uintptr_t>(call.data);
    if (pointer == 0)
        return Done(-EINVAL);
    const std::size_t dataSize = size == I2C_SMBUS_BYTE_DATA || size == I2C_SMBUS_BYTE ? 1
                                 : size == I2C_SMBUS_WORD_DATA || size == I2C_SMBUS_PROC_CALL ? 2
                                                                                              : sizeof data.block;
    const bool calls = size == I2C_SMBUS_PROC_CALL || size == I2C_SMBUS_BLOCK_PROC_CALL;
    const bool copyIn = calls || size == I2C_SMBUS_I2C_BLOCK_DATA || call.read_write == I2C_SMBUS_WRITE;
    const bool copyOut = calls || call.read_write == I2C_SMBUS_READ;
    std::vector<UserRegion> out;
    if (copyIn)
        wanted.push_back({pointer, dataSize});
    if (copyOut)
        out.push_back({pointer, dataSize});
    if (in.size() < Total(wanted) || outSize < Total(out))
        return Retry(wanted, out);
    if (copyIn)
        std::memcpy(data.block, in.data() + kSmbusBytes, dataSize);
    if (size == I2C_SMBUS_I2C_BLOCK_BROKEN) {
        // The old I2C block call: a read takes a whole block.
        size = I2C_SMBUS_I2C_BLOCK_DATA;
        if (call.read_write == I2C_SMBUS_READ)
            data.block[0] = kSmbusBlockMax;
    }
    if (const int error = bus.Smbus(client, call.read_write, call.command, size, data); error != 0)
        return Done(-error);
    I2cDevIoctlReply reply = Done(0);
    if (copyOut)
        reply.outData.assign(data.block, data.block + dataSize);
    return reply;
}

} // namespace

I2cDevIoctlReply I2cDevIoctl(I2cDevBus &bus, I2cDevClient &client, std::uint32_t command, std::uint64_t argument,
                             std::span<const std::uint8_t> in, std::size_t outSize)
{
    switch (command) {
    case I2C_SLAVE:
    case I2C_SLAVE_FORCE:
        // No driver of this process's kernel sits on these addresses: the
        // EBUSY of I2C_SLAVE never comes.
        if (argument > 0x7F)
            return Done(-EINVAL);
        client.address = std::uint16_t(argument);
        return Done(0);
    case I2C_TENBIT: return Done(argument != 0 ? -EINVAL : 0);
    case I2C_PEC:
        client.pec = argument != 0;
        return Done(0);
    case I2C_RETRIES:
        client.retries = std::uint32_t(std::min<std::uint64_t>(argument, UINT32_MAX));
        return Done(0);
    case I2C_TIMEOUT:
        if (argument > INT_MAX)
            return Done(-EINVAL);
        client.timeoutTicks = std::uint32_t(argument);
        return Done(0);
    case I2C_FUNCS: {
        if (outSize < sizeof(unsigned long))
            return Retry({}, {{argument, sizeof(unsigned long)}});
        const unsigned long functions = I2cDevFunctionality();
        I2cDevIoctlReply reply = Done(0);
        reply.outData.resize(sizeof functions);
        std::memcpy(reply.outData.data(), &functions, sizeof functions);
        return reply;
    }
    case I2C_RDWR: return Rdwr(bus, argument, in, outSize);
    case I2C_SMBUS: return Smbus(bus, client, argument, in, outSize);
    default: return Done(-ENOTTY);
    }
}

} // namespace ops
