// I2cGet.cpp: i2cget's transactions as I2C transfers.
#include "ops/I2cGet.h"

#include <cstdio>

#include "ops/I2cTransfer.h"

namespace ops {

namespace {

I2cMessage Write(std::uint8_t chip, std::vector<std::uint8_t> bytes)
{
    I2cMessage message;
    message.address = chip;
    message.length = std::uint32_t(bytes.size());
    message.data = std::move(bytes);
    return message;
}

I2cMessage Read(std::uint8_t chip, std::uint32_t length)
{
    I2cMessage message;
    message.read = true;
    message.address = chip;
    message.length = length;
    return message;
}

} // namespace

I2cGetResult GetI2c(const BusMaster &master, const I2cGetRequest &request)
{
    std::vector<std::vector<I2cMessage>> transfers;
    const char mode = request.reg ? (request.mode != 0 ? request.mode : 'b') : 0;
    switch (mode) {
    case 'w': transfers = {{Write(request.chip, {*request.reg}), Read(request.chip, 2)}}; break;
    case 'c': transfers = {{Write(request.chip, {*request.reg})}, {Read(request.chip, 1)}}; break;
    case 'i': transfers = {{Write(request.chip, {*request.reg}), Read(request.chip, request.length)}}; break;
    case 'b': transfers = {{Write(request.chip, {*request.reg}), Read(request.chip, 1)}}; break;
    default: transfers = {{Read(request.chip, 1)}}; break;
    }
    I2cGetResult result;
    std::vector<I2cTransferResult> done;
    result.error = TransferI2cBatch(master, transfers, done);
    if (result.error)
        return result;
    for (const I2cTransferResult &transfer : done)
        result.acknowledged = result.acknowledged && transfer.nackMessage == 0;
    if (!result.acknowledged)
        return result;
    result.bytes = transfers.back().back().data;
    result.value = mode == 'w' ? std::uint32_t(result.bytes[0] | result.bytes[1] << 8) : result.bytes[0];
    return result;
}

std::string I2cGetText(const I2cGetRequest &request, const I2cGetResult &result)
{
    char text[16];
    if (request.reg && request.mode == 'i')
        return I2cBytesText(result.bytes);
    std::snprintf(text, sizeof text, request.reg && request.mode == 'w' ? "0x%04x" : "0x%02x", unsigned(result.value));
    return text;
}

} // namespace ops
