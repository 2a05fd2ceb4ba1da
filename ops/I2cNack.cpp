// I2cNack.cpp: the words of a missing acknowledge.
#include "ops/I2cNack.h"

#include <algorithm>
#include <cstdio>

namespace ops {

namespace {

std::string Hex2(unsigned value)
{
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", value & 0xFF);
    return text;
}

} // namespace

std::string I2cNackText(std::span<const I2cMessage> messages, const I2cTransferResult &result)
{
    if (result.nackMessage == 0 || result.nackMessage > messages.size())
        return {};
    const I2cMessage &message = messages[result.nackMessage - 1];
    std::string byte = "the address byte " + Hex2(unsigned(message.address) << 1 | (message.read ? 1 : 0));
    if (result.nackByte != 0) {
        byte = "byte " + std::to_string(result.nackByte);
        if (result.nackByte <= message.data.size())
            byte += " (" + Hex2(message.data[result.nackByte - 1]) + ")";
    }
    return "message " + std::to_string(result.nackMessage) + " (" + message.text + "): " + byte +
           " was not acknowledged";
}

std::size_t I2cMessagesCompleted(const I2cTransferResult &result, std::size_t count)
{
    return result.nackMessage == 0 ? count : std::min(result.nackMessage - 1, count);
}

std::string I2cChipRefusalText(std::uint8_t chip, std::optional<std::uint8_t> reg)
{
    return "the chip at " + Hex2(chip) + " did not acknowledge" + (reg ? " (register " + Hex2(*reg) + ")" : "");
}

} // namespace ops
