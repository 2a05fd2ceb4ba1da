// Lm75.cpp: the sensor's register protocol. A write sets the pointer with its
// first byte and writes the register with the next (one byte for the
// configuration, most significant first for the others; the temperature is
// read only); a read gives the register from the pointer, over and over.
#include "platform/simcard/Lm75.h"

#include "platform/simcard/StateText.h"

namespace bench {

bool Lm75::Addressed(std::uint8_t address, bool, std::int64_t)
{
    m_byte = 0;
    m_pointerSet = false;
    return address == m_address;
}

bool Lm75::Written(std::uint8_t byte)
{
    if (!m_pointerSet) {
        m_pointer = byte & 0x03;
        m_pointerSet = true;
        return true;
    }
    const int at = m_byte++;
    std::uint16_t &value = m_registers[m_pointer];
    if (m_pointer == kConfiguration) {
        if (at == 0)
            value = byte;
    } else if (m_pointer != kTemperature && at < 2) {
        value = at == 0 ? std::uint16_t((value & 0x00FF) | byte << 8) : std::uint16_t((value & 0xFF00) | byte);
        value &= kTemperatureBits;
    }
    return true;
}

std::uint8_t Lm75::NextRead()
{
    const std::uint16_t value = m_registers[m_pointer];
    const int at = m_byte++;
    if (m_pointer == kConfiguration)
        return std::uint8_t(value);
    return at % 2 == 0 ? std::uint8_t(value >> 8) : std::uint8_t(value);
}

void Lm75::SaveOwn(StateWriter &out, std::int64_t) const
{
    out.Line("lm75").Number(m_address);
    for (std::uint16_t value : m_registers)
        out.Number(value);
    out.Number(m_pointer).Number(m_byte).Number(m_pointerSet);
}

bool Lm75::LoadOwn(StateReader &in, std::int64_t)
{
    int address = 0;
    if (!in.Line("lm75") || !in.Number(address, 0, 127))
        return false;
    if (address != m_address)
        return in.Fail("the sensor sits at another address");
    for (std::uint16_t &value : m_registers)
        if (!in.Number(value, 0, 0xFFFF))
            return false;
    return in.Number(m_pointer, 0, kOvertemperature) && in.Number(m_byte, 0, 1'000'000'000) && in.Bool(m_pointerSet);
}

} // namespace bench
