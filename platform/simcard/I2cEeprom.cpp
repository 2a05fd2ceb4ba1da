// I2cEeprom.cpp: the EEPROM's I2C protocol, one clock at a time.
#include "platform/simcard/I2cEeprom.h"

#include <algorithm>

namespace bench {

I2cEeprom::I2cEeprom(std::string_view image)
{
    m_memory.fill(0xFF);
    std::copy_n(image.begin(), std::min<std::size_t>(image.size(), kBytes), m_memory.begin());
    DiscardPending();
}

void I2cEeprom::Start()
{
    // A repeated START drops a write that was not ended by STOP.
    DiscardPending();
    m_phase = Phase::Address;
    m_bit = 0;
    m_shift = 0;
    m_acknowledge = false;
}

void I2cEeprom::Stop()
{
    if (m_phase == Phase::WriteData) {
        for (int offset = 0; offset < kPageBytes; ++offset)
            if (m_pending[std::size_t(offset)] >= 0)
                m_memory[std::size_t(m_pendingPage + offset)] = std::uint8_t(m_pending[std::size_t(offset)]);
    }
    DiscardPending();
    m_phase = Phase::Idle;
}

void I2cEeprom::Idle()
{
    DiscardPending();
    m_phase = Phase::Idle;
}

bool I2cEeprom::Drives() const
{
    if (m_phase == Phase::ReadData)
        return m_bit < 8 ? ((m_out >> (7 - m_bit)) & 1) != 0 : true;
    if (m_phase == Phase::Idle)
        return true;
    return !(m_bit == 8 && m_acknowledge);
}

void I2cEeprom::Clock(bool sda)
{
    if (m_phase == Phase::Idle)
        return;
    if (m_bit < 8) {
        m_shift = std::uint8_t((m_shift << 1) | (sda ? 1 : 0));
        if (m_bit == 7 && m_phase != Phase::ReadData)
            m_acknowledge = m_phase != Phase::Address || (m_shift & 0xFE) == kAddress;
        ++m_bit;
        return;
    }
    // The ninth clock: the acknowledge; for a read, the master's.
    if (m_phase == Phase::ReadData) {
        m_pointer = std::uint8_t(m_pointer + 1);
        if (sda) {
            m_phase = Phase::Idle; // NACK: the master wants no more
        } else {
            m_out = m_memory[m_pointer];
        }
    } else {
        EndOfByte();
    }
    m_bit = 0;
    m_shift = 0;
}

void I2cEeprom::EndOfByte()
{
    const std::uint8_t byte = m_shift;
    if (!m_acknowledge) {
        m_phase = Phase::Idle;
        return;
    }
    switch (m_phase) {
    case Phase::Address:
        if ((byte & 1) != 0) {
            m_phase = Phase::ReadData;
            m_out = m_memory[m_pointer];
        } else {
            m_phase = Phase::WordAddress;
        }
        break;
    case Phase::WordAddress:
        m_pointer = byte;
        m_pendingPage = std::uint8_t(byte & ~(kPageBytes - 1));
        m_phase = Phase::WriteData;
        break;
    case Phase::WriteData:
        m_pending[std::size_t(m_pointer % kPageBytes)] = byte;
        // The pointer wraps within its page of 8.
        m_pointer = std::uint8_t(m_pendingPage | ((m_pointer + 1) % kPageBytes));
        break;
    default:
        break;
    }
    m_acknowledge = false;
}

} // namespace bench
