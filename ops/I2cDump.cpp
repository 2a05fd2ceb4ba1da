// I2cDump.cpp: the dump's reads as one batch of I2C transfers (each ended
// by its own STOP, so a refused register does not stop the rest), and
// i2cdump's table.
#include "ops/I2cDump.h"

#include <cstdio>
#include <vector>

#include "ops/I2cTransfer.h"

namespace ops {

namespace {

constexpr std::uint32_t kBlock = 32; // I2C_SMBUS_BLOCK_MAX

I2cMessage Message(bool read, std::uint8_t chip, std::uint32_t length, std::vector<std::uint8_t> data = {})
{
    I2cMessage message;
    message.read = read;
    message.address = chip;
    message.length = length;
    message.data = std::move(data);
    return message;
}

// The register a transfer starts at and how many bytes it gives.
struct Piece {
    std::uint32_t reg;
    std::uint32_t count;
};

} // namespace

std::string I2cDumpFault(const I2cDumpRequest &request)
{
    if (request.first > request.last || request.last > 0xFF)
        return "i2c-dump: -r FIRST-LAST: 0x00 <= FIRST <= LAST <= 0xff";
    if (request.mode == 'W' && (request.first % 2 != 0 || request.last % 2 != 1))
        return "i2c-dump: mode W reads words at even registers: FIRST even, LAST odd";
    return {};
}

I2cDumpResult DumpI2c(const BusMaster &master, const I2cDumpRequest &request)
{
    I2cDumpResult result;
    result.bytes.fill(kNotRead);
    result.words.fill(kNotRead);
    const std::uint8_t chip = request.chip;
    std::vector<std::vector<I2cMessage>> transfers;
    std::vector<Piece> pieces;
    if (request.mode == 'c') {
        // The pointer set once, then each byte by itself (receive byte).
        transfers.push_back({Message(false, chip, 1, {std::uint8_t(request.first)})});
        pieces.push_back({request.first, 0});
    }
    for (std::uint32_t reg = request.first; reg <= request.last;) {
        std::uint32_t count = 1;
        switch (request.mode) {
        case 'c': transfers.push_back({Message(true, chip, 1)}); break;
        case 'w':
        case 'W':
            count = request.mode == 'W' ? 2 : 1;
            transfers.push_back({Message(false, chip, 1, {std::uint8_t(reg)}), Message(true, chip, 2)});
            break;
        case 'i':
            count = std::min(kBlock, request.last - reg + 1);
            transfers.push_back({Message(false, chip, 1, {std::uint8_t(reg)}), Message(true, chip, count)});
            break;
        default: transfers.push_back({Message(false, chip, 1, {std::uint8_t(reg)}), Message(true, chip, 1)}); break;
        }
        pieces.push_back({reg, request.mode == 'w' ? 1 : count});
        reg += count;
    }
    std::vector<I2cTransferResult> done;
    result.error = TransferI2cBatch(master, transfers, done);
    if (result.error)
        return result;
    // A refused pointer write (c) fails every byte after it, as on a chip
    // that never took the pointer.
    bool pointerRefused = false;
    for (std::size_t t = 0; t < transfers.size(); ++t) {
        const Piece piece = pieces[t];
        const bool ok = done[t].nackMessage == 0 && !pointerRefused;
        if (piece.count == 0) {
            pointerRefused = !ok;
            continue;
        }
        const std::vector<std::uint8_t> &data = transfers[t].back().data;
        if (request.mode == 'w') {
            result.words[piece.reg] = ok ? int(data[0] | data[1] << 8) : kFailed;
            continue;
        }
        for (std::uint32_t i = 0; i < piece.count && piece.reg + i <= 0xFF; ++i)
            result.bytes[piece.reg + i] = ok ? int(data[i]) : kFailed;
    }
    return result;
}

std::string I2cDumpTable(const I2cDumpRequest &request, const I2cDumpResult &result)
{
    std::string table;
    char cell[16];
    if (request.mode == 'w') {
        table = "     0,8  1,9  2,a  3,b  4,c  5,d  6,e  7,f\n";
        for (std::uint32_t row = 0; row < 256; row += 8) {
            if (row / 8 < request.first / 8 || row / 8 > request.last / 8)
                continue;
            std::snprintf(cell, sizeof cell, "%02x: ", unsigned(row));
            table += cell;
            for (std::uint32_t reg = row; reg < row + 8; ++reg) {
                const int word = result.words[reg];
                if (reg < request.first || reg > request.last)
                    table += "     ";
                else if (word < 0)
                    table += "XXXX ";
                else {
                    std::snprintf(cell, sizeof cell, "%04x ", unsigned(word));
                    table += cell;
                }
            }
            table += "\n";
        }
        return table;
    }
    table = "     0  1  2  3  4  5  6  7  8  9  a  b  c  d  e  f    0123456789abcdef\n";
    for (std::uint32_t row = 0; row < 256; row += 16) {
        if (row / 16 < request.first / 16 || row / 16 > request.last / 16)
            continue;
        std::snprintf(cell, sizeof cell, "%02x: ", unsigned(row));
        table += cell;
        std::string ascii;
        for (std::uint32_t reg = row; reg < row + 16; ++reg) {
            const int byte = result.bytes[reg];
            if (reg < request.first || reg > request.last) {
                table += "   ";
                ascii += ' ';
            } else if (byte < 0) {
                table += "XX ";
                ascii += 'X';
            } else {
                std::snprintf(cell, sizeof cell, "%02x ", unsigned(byte));
                table += cell;
                ascii += byte == 0x00 || byte == 0xFF ? '.' : byte < 32 || byte >= 127 ? '?' : char(byte);
            }
        }
        table += "   " + ascii + "\n";
    }
    return table;
}

} // namespace ops
