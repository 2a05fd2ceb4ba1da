// I2cSet.cpp: i2cset's writes as one I2C transfer each.
#include "ops/I2cSet.h"

namespace ops {

namespace {

constexpr std::size_t kMaxBlock = 32; // I2C_SMBUS_BLOCK_MAX

} // namespace

char I2cSetMode(const I2cSetRequest &request)
{
    if (request.mode != 0)
        return request.mode;
    return request.values.empty() ? 'c' : 'b';
}

std::string I2cSetFault(const I2cSetRequest &request)
{
    const char mode = I2cSetMode(request);
    const std::size_t n = request.values.size();
    if (mode == 'c' && n != 0)
        return "i2c-set: mode c writes no value (a short write)";
    if ((mode == 'b' || mode == 'w') && n != 1)
        return std::string("i2c-set: mode ") + mode + " writes one value, not " + std::to_string(n);
    if ((mode == 's' || mode == 'i') && (n < 1 || n > kMaxBlock))
        return std::string("i2c-set: mode ") + mode + " writes 1 to 32 values, not " + std::to_string(n);
    const std::uint32_t max = mode == 'w' ? 0xFFFF : 0xFF;
    for (const std::uint32_t value : request.values)
        if (value > max)
            return "i2c-set: value " + std::to_string(value) + " out of range (0 to " + std::to_string(max) + ")";
    return {};
}

I2cTransferResult SetI2c(const BusMaster &master, const I2cSetRequest &request)
{
    I2cMessage message;
    message.address = request.chip;
    message.data.push_back(request.reg);
    switch (I2cSetMode(request)) {
    case 'w':
        message.data.push_back(std::uint8_t(request.values[0]));
        message.data.push_back(std::uint8_t(request.values[0] >> 8));
        break;
    case 's': message.data.push_back(std::uint8_t(request.values.size())); [[fallthrough]];
    default:
        for (const std::uint32_t value : request.values)
            message.data.push_back(std::uint8_t(value));
        break;
    }
    message.length = std::uint32_t(message.data.size());
    std::vector<I2cMessage> messages{std::move(message)};
    return TransferI2c(master, messages);
}

} // namespace ops
