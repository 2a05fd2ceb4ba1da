// Eeprom.h: a 24cXX I2C EEPROM's whole memory read, written page by page
// with acknowledge polling, and verified, on a master's bus.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ops/BusRun.h"

namespace ops {

struct EepromType {
    std::string_view name; // "24c02"
    std::uint32_t size;    // bytes
    std::uint32_t page;    // bytes a page write takes
    int addressBytes;      // 1: the bits above 8 go into the device address
};

// 24c01 to 24c512.
std::span<const EepromType> EepromTypes();
const EepromType *FindEepromType(std::string_view name);
// "24c01, 24c02, ..., 24c512".
std::string EepromTypeNames();

constexpr std::uint8_t kDefaultEepromAddress = 0x50;

// The longest an EEPROM may take for its write cycle (not acknowledging
// meanwhile) before a write fails.
constexpr std::chrono::milliseconds kWriteCycleLimit{50};

// Called with the bytes done and the whole, as a job goes on.
using Progress = std::function<void(std::uint32_t done, std::uint32_t total)>;

struct Eeprom {
    BusMaster master;
    const EepromType *type = nullptr;
    std::uint8_t address = kDefaultEepromAddress; // 7 bits
    Progress progress;
};

// The device addresses a type answers on: a 24c04/08/16 takes 2, 4 or 8,
// block i on base + i (as the kernel's at24 numbers them); the others one.
std::uint32_t EepromBlocks(const EepromType &type);
// "" when `address` (7 bits) can be the base of such an EEPROM, else why
// not: its block bits are set, or its last block passes 0x77.
std::string EepromAddressFault(const EepromType &type, std::uint32_t address);
// "" when [offset, offset + size) lies in the memory (size 1 or more),
// else why not.
std::string EepromRangeFault(const EepromType &type, std::uint32_t offset, std::uint32_t size);

// `size` bytes of the memory from `offset` into `image` (the whole memory
// by default). Returns what went wrong, if anything: a device call refused,
// the bus, a byte not acknowledged, a range past the memory.
Failure ReadEeprom(const Eeprom &eeprom, std::vector<std::uint8_t> &image, std::uint32_t offset = 0,
                   std::optional<std::uint32_t> size = std::nullopt);
// `image` from `offset` on (it must fit the memory), page by page, each
// page followed by acknowledge polling until the write cycle ends.
Failure WriteEeprom(const Eeprom &eeprom, std::span<const std::uint8_t> image, std::uint32_t offset = 0);

struct Difference {
    std::uint32_t offset = 0;
    std::uint8_t expected = 0; // the file's byte
    std::uint8_t actual = 0;   // the memory's
};
// The first offset where `actual` differs from `expected` (over the
// length of `expected`).
std::optional<Difference> FirstDifference(std::span<const std::uint8_t> expected, std::span<const std::uint8_t> actual);

} // namespace ops
