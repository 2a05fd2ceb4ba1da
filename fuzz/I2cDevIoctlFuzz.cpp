// I2cDevIoctlFuzz.cpp: fuzz target for i2c-dev's ioctl decoder: the input is
// a command, where its argument points, and the caller's memory (one block
// at a fixed address, so the pointers of its structures can land inside
// it), served through the retry protocol as the kernel serves it, on a
// simulated 24c02 and LM75. The decoder must end within three rounds, ask
// for at most the kernel's iovecs, give exactly the bytes of the regions it
// asked to write, and answer a result or an errno it can mean.
#include <linux/i2c-dev.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "fuzz/FuzzCheck.h"
#include "ops/Cards.h"
#include "ops/I2cDevIoctl.h"
#include "platform/bench/Bench.h"

namespace {

constexpr std::uint64_t kBase = 0x100000;
constexpr std::size_t kMaxIovecs = 256; // FUSE_IOCTL_MAX_IOV
constexpr std::uint32_t kCommands[] = {I2C_SLAVE, I2C_SLAVE_FORCE, I2C_TENBIT, I2C_FUNCS, I2C_RDWR,
                                       I2C_PEC,   I2C_SMBUS,       I2C_RETRIES, I2C_TIMEOUT, 0x0799};

ops::I2cDevBus &Bus()
{
    static std::unique_ptr<ops::CardSet> cards;
    static std::unique_ptr<ops::I2cDevBus> bus;
    if (!bus) {
        bench::Configure("sim:0/0a+m1:i2c=50:24c02+m1:i2c=48:lm75");
        cards = std::make_unique<ops::CardSet>();
        cards->Start();
        bus = std::make_unique<ops::I2cDevBus>(ops::BusMaster{cards->Master(0, 1).value()});
    }
    return *bus;
}

bool Inside(const ops::UserRegion &region, std::size_t size)
{
    return region.address >= kBase && region.length <= size && region.address - kBase <= size - region.length;
}

bool KnownResult(long result)
{
    for (int error : {EINVAL, ENOTTY, EFAULT, ENODEV, EIO, ETIMEDOUT, EPROTO, EBADMSG, EOPNOTSUPP})
        if (result == -error)
            return true;
    return result >= 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 3)
        return 0;
    const std::uint32_t command = kCommands[data[0] % std::size(kCommands)];
    const std::uint64_t argument = data[0] >= 0x80 ? data[1] : kBase + (data[1] | std::uint64_t(data[2]) << 8);
    std::vector<std::uint8_t> memory(data + 3, data + size);
    ops::I2cDevClient client;
    client.address = 0x50;
    std::vector<std::uint8_t> in;
    std::vector<ops::UserRegion> out;
    std::size_t outSize = 0;
    for (int round = 0;; ++round) {
        FUZZ_CHECK(round <= 3, "command %#x asked again after %d rounds", command, round);
        const ops::I2cDevIoctlReply reply = ops::I2cDevIoctl(Bus(), client, command, argument, in, outSize);
        if (!reply.retry) {
            FUZZ_CHECK(KnownResult(reply.result), "command %#x answered %ld", command, reply.result);
            if (reply.result >= 0)
                FUZZ_CHECK(reply.outData.size() == outSize, "command %#x gave %zu bytes for %zu", command,
                           reply.outData.size(), outSize);
            return 0;
        }
        FUZZ_CHECK(reply.in.size() + reply.out.size() <= kMaxIovecs, "%zu iovecs", reply.in.size() + reply.out.size());
        in.clear();
        for (const ops::UserRegion &region : reply.in) {
            if (!Inside(region, memory.size()))
                return 0; // the kernel's EFAULT
            const auto *from = memory.data() + (region.address - kBase);
            in.insert(in.end(), from, from + region.length);
        }
        outSize = 0;
        for (const ops::UserRegion &region : reply.out) {
            if (!Inside(region, memory.size()))
                return 0;
            outSize += region.length;
        }
        out = reply.out;
    }
}
