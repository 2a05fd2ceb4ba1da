// I2cTarget.cpp: an I2C device's protocol, one clock at a time.
#include "platform/simcard/I2cTarget.h"

#include "platform/simcard/StateText.h"

namespace bench {

// Follows the bus clock by clock and turns its bits into the byte-level calls a device overrides.
// A slot is eight data clocks and a ninth for the acknowledge, with m_bit as the position. Drives
// answers for the coming clock from what the previous Clock left behind, so the bus has to ask it
// first. Start begins an address phase from any state; Stop ends a transfer through Stopped, while
// a reset or a repeated START goes through Cut.
void I2cTarget::Start(std::int64_t at)
{
    if (m_phase != Phase::Idle)
        Cut();
    m_phase = Phase::Address;
    m_bit = 0;
    m_shift = 0;
    m_acknowledge = false;
    m_startAt = at;
}

void I2cTarget::Stop(std::int64_t at)
{
    // A device that has already dropped out, for example after a NACK, is not told of the STOP.
    if (m_phase != Phase::Idle)
        Stopped(at);
    m_phase = Phase::Idle;
}

void I2cTarget::Idle()
{
    if (m_phase != Phase::Idle)
        Cut();
    m_phase = Phase::Idle;
}

bool I2cTarget::Drives() const
{
    // Highest bit first: 0xA0 shows high, low, high, then five lows. In the ninth clock SDA is
    // released for the master's acknowledge.
    if (m_phase == Phase::Read)
        return m_bit < 8 ? ((m_out >> (7 - m_bit)) & 1) != 0 : true;
    if (m_phase == Phase::Idle)
        return true;
    return !(m_bit == 8 && m_acknowledge);
}

void I2cTarget::Clock(bool sda)
{
    if (m_phase == Phase::Idle)
        return;
    if (m_bit < 8) {
        m_shift = std::uint8_t((m_shift << 1) | (sda ? 1 : 0));
        // Decided on the eighth clock, since Drives must already show the answer in the ninth. The
        // byte 0xA1 means address 0x50, read.
        if (m_bit == 7 && m_phase == Phase::Address) {
            m_reading = (m_shift & 1) != 0;
            m_acknowledge = Addressed(std::uint8_t(m_shift >> 1), m_reading, m_startAt);
        } else if (m_bit == 7 && m_phase == Phase::Write) {
            m_acknowledge = Written(m_shift);
        }
        ++m_bit;
        return;
    }
    // The ninth clock: the device's acknowledge, or in a read the master's.
    m_bit = 0;
    m_shift = 0;
    if (m_phase == Phase::Read) {
        if (sda) {
            m_phase = Phase::Idle; // NACK: the master wants no more
        } else {
            // Fetched now so that Drives has the first bit ready for the next clock.
            m_out = NextRead();
        }
        return;
    }
    if (!m_acknowledge) {
        // Not addressed, or a byte refused: the device ignores the bus until
        // the next START.
        if (m_phase == Phase::Write)
            Cut();
        m_phase = Phase::Idle;
        return;
    }
    if (m_phase == Phase::Address) {
        m_phase = m_reading ? Phase::Read : Phase::Write;
        if (m_reading)
            m_out = NextRead();
    }
    m_acknowledge = false;
}

void I2cTarget::Save(StateWriter &out, std::int64_t base) const
{
    out.Line("i2c-protocol").Number(int(m_phase)).Number(m_bit).Number(m_shift).Number(m_acknowledge);
    out.Number(m_reading).Number(m_out).Number(m_startAt - base);
    SaveOwn(out, base);
}

bool I2cTarget::Load(StateReader &in, std::int64_t base)
{
    std::int64_t startAt = 0;
    // Phase::Read serves as the upper bound, so it must stay the last enumerator.
    if (!in.Line("i2c-protocol") || !in.Number(m_phase, 0, int(Phase::Read)) || !in.Number(m_bit, 0, 8) ||
        !in.Number(m_shift, 0, 255) || !in.Bool(m_acknowledge) || !in.Bool(m_reading) || !in.Number(m_out, 0, 255) ||
        !in.Number(startAt, -(std::int64_t(1) << 60), std::int64_t(1) << 60))
        return false;
    m_startAt = base + startAt;
    return LoadOwn(in, base);
}

} // namespace bench
