// Eeprom.cpp: the EEPROM jobs in cell frames: a sequential read in pieces
// that keep one transfer open, page writes, acknowledge polling.
#include "ops/Eeprom.h"

#include <algorithm>
#include <cstdio>

namespace ops {

namespace {

constexpr EepromType kTypes[] = {
    {"24c01", 128, 8, 1},     {"24c02", 256, 8, 1},     {"24c04", 512, 16, 1},   {"24c08", 1024, 16, 1},
    {"24c16", 2048, 16, 1},   {"24c32", 4096, 32, 2},   {"24c64", 8192, 32, 2},  {"24c128", 16384, 64, 2},
    {"24c256", 32768, 64, 2}, {"24c512", 65536, 128, 2},
};

// Bytes read per run of frames: about nine frames, so the progress moves.
constexpr std::uint32_t kReadPiece = 1024;

std::string Hex(std::uint32_t value, int digits)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", digits, unsigned(value));
    return text;
}

// The device address of a memory offset: small types carry the offset's
// bits above 8 in the device address's low bits.
std::uint8_t DeviceAddress(const Eeprom &eeprom, std::uint32_t offset)
{
    return eeprom.type->addressBytes == 1 ? std::uint8_t(eeprom.address | ((offset >> 8) & 0x07)) : eeprom.address;
}

// START, the device address with W, the memory address bytes.
void AddressCells(const Eeprom &eeprom, std::uint32_t offset, frame::CellFrames &cells)
{
    cells.I2cStart();
    cells.I2cWriteByte(std::uint8_t(DeviceAddress(eeprom, offset) << 1));
    if (eeprom.type->addressBytes == 2)
        cells.I2cWriteByte(std::uint8_t(offset >> 8));
    cells.I2cWriteByte(std::uint8_t(offset));
}

Failure NotAcknowledged(const Eeprom &eeprom, std::uint32_t offset, std::string_view what)
{
    return BusFailure("the EEPROM at " + Hex(DeviceAddress(eeprom, offset), 2) + " did not acknowledge " +
                      std::string(what));
}

// The first `count` acknowledge samples are all low; else which one.
std::optional<std::size_t> MissingAck(const std::vector<bool> &samples, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        if (i >= samples.size() || samples[i])
            return i;
    return std::nullopt;
}

// Reads one block that one device address reaches, from `offset` on.
Failure ReadBlock(const Eeprom &eeprom, std::uint32_t offset, std::uint32_t count, std::vector<std::uint8_t> &image,
                      std::uint32_t total)
{
    const std::size_t header = 1 + std::size_t(eeprom.type->addressBytes) + 1; // their acknowledges
    for (std::uint32_t done = 0; done < count;) {
        const std::uint32_t piece = std::min(kReadPiece, count - done);
        frame::CellFrames cells(frame::CellKind::I2c);
        if (done == 0) {
            AddressCells(eeprom, offset, cells);
            cells.I2cStart();
            cells.I2cWriteByte(std::uint8_t(DeviceAddress(eeprom, offset) << 1 | 1));
        }
        for (std::uint32_t b = 0; b < piece; ++b)
            cells.I2cReadByte(done + b + 1 < count);
        if (done + piece == count)
            cells.I2cStop();
        std::vector<bool> samples;
        if (Failure error = RunCells(eeprom.master, cells, samples))
            return error;
        std::size_t at = 0;
        if (done == 0) {
            if (const auto missing = MissingAck(samples, header)) {
                // The master stopped the transfer at the NACK and passes over
                // its cells until its STOP: give it that STOP now.
                if (piece < count) {
                    frame::CellFrames stop(frame::CellKind::I2c);
                    stop.I2cStop();
                    std::vector<bool> none;
                    if (Failure error = RunCells(eeprom.master, stop, none))
                        return error;
                }
                return NotAcknowledged(eeprom, offset, *missing == 0 ? "its address" : "the read");
            }
            at = header;
        }
        for (std::uint32_t b = 0; b < piece; ++b, at += 8)
            image.push_back(ByteOfSamples(samples, at));
        done += piece;
        if (eeprom.progress)
            eeprom.progress(std::uint32_t(image.size()), total);
    }
    return {};
}

// The cells of one acknowledge poll: START, the address slot, STOP.
constexpr std::uint64_t kPollCells = 1 + 9 + 1;

// Polls with the device address until the write cycle ends. The bound is
// the write cycle's, and the time two polls take at the bus clock, so a
// slow clock does not fail a device that answered in time.
Failure PollWriteCycle(const Eeprom &eeprom, std::uint32_t offset)
{
    const auto start = std::chrono::steady_clock::now();
    const auto limit = kWriteCycleLimit + 2 * BusTime(kPollCells, eeprom.master.clockHz);
    for (;;) {
        frame::CellFrames cells(frame::CellKind::I2c);
        cells.I2cStart();
        cells.I2cWriteByte(std::uint8_t(DeviceAddress(eeprom, offset) << 1));
        cells.I2cStop();
        std::vector<bool> samples;
        // Only a poll sent after the limit fails the write: a host that
        // stalled during a poll (preempted, or a kept state written) polls
        // once more.
        const auto sent = std::chrono::steady_clock::now();
        if (Failure error = RunCells(eeprom.master, cells, samples))
            return error;
        if (!samples.empty() && !samples[0])
            return {};
        if (sent - start > limit)
            return NotAcknowledged(eeprom, offset,
                                   "within " + std::to_string(kWriteCycleLimit.count()) +
                                       " ms of writing the page at " + Hex(offset, 4));
    }
}

} // namespace

std::span<const EepromType> EepromTypes()
{
    return kTypes;
}

const EepromType *FindEepromType(std::string_view name)
{
    for (const EepromType &type : kTypes)
        if (type.name == name)
            return &type;
    return nullptr;
}

std::string EepromTypeNames()
{
    std::string names;
    for (const EepromType &type : kTypes)
        names += (names.empty() ? "" : ", ") + std::string(type.name);
    return names;
}

std::uint32_t EepromBlocks(const EepromType &type)
{
    return type.addressBytes == 1 && type.size > 256 ? type.size / 256 : 1;
}

std::string EepromAddressFault(const EepromType &type, std::uint32_t address)
{
    const std::uint32_t blocks = EepromBlocks(type);
    const std::string name(type.name);
    if ((address & (blocks - 1)) != 0)
        return "a " + name + " answers on " + std::to_string(blocks) + " addresses, block i on base + i: " +
               Hex(address, 2) + " is block " + std::to_string(address & (blocks - 1)) + " of the one at " +
               Hex(address & ~(blocks - 1), 2) + " (give that base)";
    if (address + blocks - 1 > 0x77)
        return "a " + name + " at " + Hex(address, 2) + " would answer up to " + Hex(address + blocks - 1, 2) +
               ", past 0x77";
    return {};
}

std::string EepromRangeFault(const EepromType &type, std::uint32_t offset, std::uint32_t size)
{
    if (offset >= type.size)
        return "offset " + std::to_string(offset) + " is past the end of a " + std::string(type.name) + " (" +
               std::to_string(type.size) + " bytes)";
    if (size == 0 || size > type.size - offset)
        return "from offset " + std::to_string(offset) + " a " + std::string(type.name) + " holds 1 to " +
               std::to_string(type.size - offset) + " bytes, not " + std::to_string(size);
    return {};
}

Failure ReadEeprom(const Eeprom &job, std::vector<std::uint8_t> &image, std::uint32_t offset,
                   std::optional<std::uint32_t> size)
{
    image.clear();
    const std::uint32_t count = size.value_or(offset < job.type->size ? job.type->size - offset : 0);
    if (std::string fault = EepromRangeFault(*job.type, offset, count); !fault.empty())
        return BusFailure(std::move(fault));
    Eeprom eeprom = job;
    if (Failure error = KnowClock(eeprom.master, frame::CellKind::I2c))
        return error;
    // One sequential read a block that one device address reaches.
    const std::uint32_t block = eeprom.type->addressBytes == 1 ? 256 : eeprom.type->size;
    const std::uint32_t end = offset + count;
    for (std::uint32_t at = offset; at < end;) {
        const std::uint32_t n = std::min((at / block + 1) * block, end) - at;
        if (Failure error = ReadBlock(eeprom, at, n, image, count))
            return error;
        at += n;
    }
    return {};
}

Failure WriteEeprom(const Eeprom &job, std::span<const std::uint8_t> image, std::uint32_t start)
{
    if (start > job.type->size || image.size() > job.type->size - start)
        return BusFailure(std::to_string(image.size()) + " bytes from offset " + std::to_string(start) +
                          " do not fit a " + std::string(job.type->name) + " (" + std::to_string(job.type->size) +
                          " bytes)");
    Eeprom eeprom = job;
    if (Failure error = KnowClock(eeprom.master, frame::CellKind::I2c))
        return error;
    const std::uint32_t size = std::uint32_t(image.size());
    for (std::uint32_t done = 0; done < size;) {
        const std::uint32_t offset = start + done;
        // A page write stays in its page: it wraps inside it otherwise.
        const std::uint32_t count = std::min(eeprom.type->page - offset % eeprom.type->page, size - done);
        frame::CellFrames cells(frame::CellKind::I2c);
        AddressCells(eeprom, offset, cells);
        for (std::uint32_t b = 0; b < count; ++b)
            cells.I2cWriteByte(image[done + b]);
        cells.I2cStop();
        std::vector<bool> samples;
        if (Failure error = RunCells(eeprom.master, cells, samples))
            return error;
        const std::size_t header = 1 + std::size_t(eeprom.type->addressBytes);
        if (const auto missing = MissingAck(samples, header + count))
            return NotAcknowledged(eeprom, offset,
                                   *missing == 0        ? "its address"
                                   : *missing < header  ? "the memory address " + Hex(offset, 4)
                                                        : "the byte at " + Hex(offset + std::uint32_t(*missing - header), 4));
        if (Failure error = PollWriteCycle(eeprom, offset))
            return error;
        done += count;
        if (eeprom.progress)
            eeprom.progress(done, size);
    }
    return {};
}

std::optional<Difference> FirstDifference(std::span<const std::uint8_t> expected, std::span<const std::uint8_t> actual)
{
    for (std::size_t i = 0; i < expected.size(); ++i)
        if (i >= actual.size() || expected[i] != actual[i])
            return Difference{std::uint32_t(i), expected[i], i < actual.size() ? actual[i] : std::uint8_t(0)};
    return std::nullopt;
}

} // namespace ops
