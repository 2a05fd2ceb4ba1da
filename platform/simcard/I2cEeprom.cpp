// I2cEeprom.cpp: the EEPROM's protocol and the table of its types.
#include "platform/simcard/I2cEeprom.h"

#include <algorithm>

#include "platform/simcard/StateText.h"

namespace bench {

namespace {

// Gives the byte-level calls of I2cTarget the behaviour of a serial EEPROM. In a write, Addressed
// opens the transfer, Written takes the word address and then gathers data in m_pending, and
// Stopped copies it to m_memory and starts the write cycle; Cut drops it instead. Reads go on from
// m_pointer, which outlives a transfer, so a master picks a read address by writing the address
// bytes without data. The saved state includes uncommitted bytes, so a write can go on after a
// load.
constexpr std::int64_t kWriteCycleNs = 5'000'000; // 5 ms, the data sheets' maximum
constexpr std::int64_t kFarTime = std::int64_t(1) << 60;         // bounds a time in the state file

// Sizes and page sizes must be powers of two, as the code masks with size - 1. Devices keep
// references to these entries.
constexpr EepromType kTypes[] = {
    {"24c01", 128, 8, 1, kWriteCycleNs},     {"24c02", 256, 8, 1, kWriteCycleNs},
    {"24c04", 512, 16, 1, kWriteCycleNs},    {"24c08", 1024, 16, 1, kWriteCycleNs},
    {"24c16", 2048, 16, 1, kWriteCycleNs},   {"24c32", 4096, 32, 2, kWriteCycleNs},
    {"24c64", 8192, 32, 2, kWriteCycleNs},   {"24c128", 16384, 64, 2, kWriteCycleNs},
    {"24c256", 32768, 64, 2, kWriteCycleNs}, {"24c512", 65536, 128, 2, kWriteCycleNs},
};

} // namespace

std::span<const EepromType> EepromTypes() { return kTypes; }

const EepromType *EepromTypeNamed(std::string_view name)
{
    for (const EepromType &type : kTypes)
        if (type.name == name)
            return &type;
    return nullptr;
}

I2cEeprom::I2cEeprom(const EepromType &type, std::uint8_t address, std::span<const std::uint8_t> image)
    : m_type(type), m_address(address), m_memory(type.bytes, 0xFF), m_pending(type.pageBytes, -1)
{
    std::copy_n(image.begin(), std::min<std::size_t>(image.size(), type.bytes), m_memory.begin());
}

bool I2cEeprom::Addressed(std::uint8_t address, bool read, std::int64_t at)
{
    const auto blocks = std::uint32_t(m_type.Addresses());
    // Unsigned subtraction tests both ends at once. A 24c04 at 0x50 has two addresses: 0x51 gives
    // 1 and is taken, 0x4F wraps to 0xFFFFFFFF and is refused. During the write cycle a timed
    // device refuses its own addresses too.
    if (std::uint32_t(address - m_address) >= blocks || (m_timed && at < m_readyAt))
        return false;
    // A read leaves the pointer alone. A write starts collecting a new word address, but m_pointer
    // changes only when its last byte arrives.
    if (!read) {
        m_block = std::uint32_t(address - m_address);
        m_addressBytesTaken = 0;
        m_wordAddress = 0;
    }
    return true;
}

bool I2cEeprom::Written(std::uint8_t byte)
{
    if (m_addressBytesTaken < m_type.addressBytes) {
        m_wordAddress = m_wordAddress << 8 | byte;
        if (++m_addressBytesTaken == m_type.addressBytes) {
            // For a 24c04 addressed at its second address with word address 0x13: 1 << 8 | 0x13 =
            // 0x113, and the page base is 0x110. The mask drops bits beyond the size: 0x85 on a
            // 24c01 becomes 0x05.
            m_pointer = (m_block << 8 * m_type.addressBytes | m_wordAddress) & (m_type.bytes - 1);
            m_pageBase = m_pointer & ~(m_type.pageBytes - 1);
            std::fill(m_pending.begin(), m_pending.end(), -1);
        }
        return true;
    }
    m_pending[m_pointer % m_type.pageBytes] = byte;
    // The pointer wraps within its page.
    m_pointer = m_pageBase | ((m_pointer + 1) % m_type.pageBytes);
    return true;
}

std::uint8_t I2cEeprom::NextRead()
{
    const std::uint8_t byte = m_memory[m_pointer];
    // Unlike writes, reads wrap at the end of the memory and not of the page: 0xFF is followed by
    // 0x00 on a 24c02.
    m_pointer = (m_pointer + 1) & (m_type.bytes - 1);
    return byte;
}

void I2cEeprom::Stopped(std::int64_t at)
{
    bool wrote = false;
    for (std::uint32_t offset = 0; offset < m_type.pageBytes; ++offset) {
        if (m_pending[offset] >= 0) {
            m_memory[m_pageBase + offset] = std::uint8_t(m_pending[offset]);
            wrote = true;
        }
    }
    Cut();
    // Without data bytes no cycle starts, so setting the pointer costs no time. A STOP at
    // 1'000'000 ns makes a timed device refuse its address until 6'000'000 ns.
    if (wrote)
        m_readyAt = at + m_type.writeCycleNs;
}

void I2cEeprom::Cut() { std::fill(m_pending.begin(), m_pending.end(), -1); }

void I2cEeprom::SaveOwn(StateWriter &out, std::int64_t base) const
{
    out.Line("eeprom").Number(m_address).Number(m_pageBase).Number(m_pointer).Number(m_block);
    out.Number(m_addressBytesTaken).Number(m_wordAddress).Number(m_readyAt - base);
    out.Line("pending");
    for (std::int16_t byte : m_pending)
        out.Number(byte);
    out.Line("memory").Bytes(m_memory);
}

bool I2cEeprom::LoadOwn(StateReader &in, std::int64_t base)
{
    int address = 0;
    std::int64_t readyAt = 0;
    const std::int64_t last = m_type.bytes - 1;
    if (!in.Line("eeprom") || !in.Number(address, 0, 127))
        return false;
    if (address != m_address)
        return in.Fail("the EEPROM sits at another address");
    // These ranges keep later indexing inside m_memory, and at most one full write cycle may
    // remain after the base.
    if (!in.Number(m_pageBase, 0, last) || !in.Number(m_pointer, 0, last) ||
        !in.Number(m_block, 0, m_type.Addresses() - 1) || !in.Number(m_addressBytesTaken, 0, m_type.addressBytes) ||
        !in.Number(m_wordAddress, 0, 0xFFFF) || !in.Number(readyAt, -kFarTime, m_type.writeCycleNs))
        return false;
    // Stopped adds offsets up to pageBytes - 1 to this base; an unaligned one near the end would
    // run past the memory.
    if (m_pageBase % m_type.pageBytes != 0)
        return in.Fail("the EEPROM's page does not start at a page");
    m_readyAt = base + readyAt;
    if (!in.Line("pending"))
        return false;
    for (std::int16_t &byte : m_pending)
        if (!in.Number(byte, -1, 255))
            return false;
    return in.Line("memory") && in.Bytes(m_memory, m_type.bytes, true);
}

} // namespace bench
