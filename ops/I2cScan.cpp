// I2cScan.cpp: the scan's probes in cell frames, and the grid.
#include "ops/I2cScan.h"

#include <algorithm>
#include <cstdio>

namespace ops {

namespace {

// Both loops of ScanI2c ask this: the first to build a probe, the second to know how many samples
// it left. The two must get the same answer, or the later addresses are read from the wrong
// samples.
bool ProbesByReading(std::uint8_t address)
{
    return (address >= 0x30 && address <= 0x37) || (address >= 0x50 && address <= 0x5F);
}

bool Reads(const I2cScanRange &range, std::uint8_t address)
{
    return range.probe == I2cProbe::ReceiveByte || (range.probe == I2cProbe::Auto && ProbesByReading(address));
}

} // namespace

I2cScanResult ScanI2c(const BusMaster &master, const I2cScanRange &range)
{
    frame::CellFrames cells(frame::CellKind::I2c);
    for (int address = range.first; address <= range.last; ++address) {
        const bool read = Reads(range, std::uint8_t(address));
        // One probe stays in one frame: its START, address, byte and STOP.
        std::vector<std::uint8_t> probe{frame::kStart};
        const auto addressSlot = frame::CellFrames::I2cWriteCells(std::uint8_t(address << 1 | (read ? 1 : 0)));
        probe.insert(probe.end(), addressSlot.begin(), addressSlot.end());
        if (read) {
            const auto byteSlot = frame::CellFrames::I2cReadCells(false);
            probe.insert(probe.end(), byteSlot.begin(), byteSlot.end());
        }
        probe.push_back(frame::kStop);
        cells.Append(probe);
    }
    I2cScanResult result;
    std::vector<bool> samples;
    result.error = RunCells(master, cells, samples);
    if (result.error)
        return result;
    std::size_t at = 0;
    for (int address = range.first; address <= range.last; ++address) {
        if (at < samples.size() && !samples[at])
            result.present.push_back(std::uint8_t(address));
        at += Reads(range, std::uint8_t(address)) ? 9 : 1; // the acknowledge, and the byte read
    }
    return result;
}

std::string I2cScanGrid(const std::vector<std::uint8_t> &present, std::uint8_t first, std::uint8_t last)
{
    std::string grid = "     0  1  2  3  4  5  6  7  8  9  a  b  c  d  e  f\n";
    char cell[8];
    for (int row = 0; row < 128; row += 16) {
        std::snprintf(cell, sizeof cell, "%02x: ", row);
        grid += cell;
        for (int address = row; address < row + 16; ++address) {
            if (address < first || address > last) {
                grid += "   ";
            } else if (std::find(present.begin(), present.end(), address) != present.end()) {
                std::snprintf(cell, sizeof cell, "%02x ", address);
                grid += cell;
            } else {
                grid += "-- ";
            }
        }
        grid += "\n";
    }
    return grid;
}

} // namespace ops
