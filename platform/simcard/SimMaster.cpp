// SimMaster.cpp: FIFOs, registers and the frame engine of a simulated master.
#include "platform/simcard/SimMaster.h"

#include "platform/registers/MasterRegisters.h"

namespace bench {

SimMaster::SimMaster() = default;

void SimMaster::Reset()
{
    m_emitter.Clear();
    m_receiver.Clear();
    m_flags = 0;
    m_control = 0;
    m_lostReceived = 0;
    m_lostRefused = 0;
    m_i2c.Idle();
    m_jtag.TestReset();
}

void SimMaster::Emit(std::span<const std::uint32_t> words)
{
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (!m_emitter.Push(words[i])) {
            m_flags |= DALVO_STATUS_TX_OVERFLOW;
            m_lostRefused = std::min<std::uint32_t>(m_lostRefused + std::uint32_t(words.size() - i), regs::master::kLostMax);
            break;
        }
    }
    Run();
}

std::uint32_t SimMaster::Status() const
{
    return m_flags | (std::uint32_t(m_receiver.Level()) << DALVO_STATUS_RX_LEVEL_SHIFT) |
           (std::uint32_t(m_emitter.Level()) << DALVO_STATUS_TX_LEVEL_SHIFT);
}

std::uint32_t SimMaster::TakeLost()
{
    const std::uint32_t lost = m_lostReceived << regs::master::kLostReceivedShift |
                               m_lostRefused << regs::master::kLostRefusedShift;
    m_lostReceived = 0;
    m_lostRefused = 0;
    return lost;
}

void SimMaster::SetControl(std::uint32_t value)
{
    m_control = value;
    Run();
}

bool SimMaster::Preload(std::span<const std::uint32_t> words)
{
    for (std::uint32_t word : words)
        if (!m_receiver.Push(word))
            return false;
    return true;
}

void SimMaster::Deliver(std::uint32_t word)
{
    if (!m_receiver.Push(word)) {
        m_flags |= DALVO_STATUS_RX_OVERFLOW;
        m_lostReceived = std::min(m_lostReceived + 1, regs::master::kLostMax);
    }
}

// Takes what the emitter FIFO holds, unless HOLD is set: in loopback word by
// word into the receiver FIFO, otherwise frame by frame onto the buses. A
// frame must be whole when the engine meets it; a word that starts no frame,
// an incomplete frame or a malformed one raises BUS_ERROR and the engine
// drops one word and looks for the next header. Zero words between frames
// are idle words.
void SimMaster::Run()
{
    if ((m_control & DALVO_CTRL_HOLD) != 0)
        return;
    while (!m_emitter.Empty()) {
        if ((m_control & DALVO_CTRL_LOOPBACK) != 0) {
            Deliver(m_emitter.Pop());
            continue;
        }
        const std::uint32_t header = m_emitter.Front();
        if (header == 0) {
            m_emitter.Pop();
            continue;
        }
        const int length = frame::FrameLength(header);
        if (length == 0 || m_emitter.Level() < length) {
            m_flags |= DALVO_STATUS_BUS_ERROR;
            m_emitter.Pop();
            continue;
        }
        for (int i = 0; i < length; ++i)
            m_frameWords[std::size_t(i)] = m_emitter.At(i);
        if (!frame::Decode(std::span(m_frameWords.data(), std::size_t(length)), m_decoded).empty()) {
            m_flags |= DALVO_STATUS_BUS_ERROR;
            m_emitter.Pop();
            continue;
        }
        for (int i = 0; i < length; ++i)
            m_emitter.Pop();
        Execute(m_decoded);
    }
}

void SimMaster::Execute(const frame::Decoded &frame)
{
    if (frame.kind == frame::Kind::I2cWrite || frame.kind == frame::Kind::I2cRead)
        ExecuteI2c(frame);
    else
        ExecuteJtag(frame);
}

namespace {

constexpr std::uint8_t kEepromWriteAddress = 0xA0;

std::uint8_t SlotByte(const frame::Decoded &frame, int slot)
{
    std::uint8_t byte = 0;
    for (int bit = 0; bit < 8; ++bit)
        byte = std::uint8_t((byte << 1) | (frame.cells[std::size_t(1 + slot * frame::kI2cSlotCells + bit)] & frame::kData));
    return byte;
}

} // namespace

// One START, the byte slots, one STOP. In a buffer frame (first byte 0x80)
// the master sends the EEPROM's address in the first slot and the I2C
// buffer's bytes in the slots after it, as many as the buffer holds. A read
// frame leaves the bytes it read in the I2C buffer.
void SimMaster::ExecuteI2c(const frame::Decoded &frame)
{
    const bool bufferFrame = frame.kind == frame::Kind::I2cWrite && frame.count > 0 &&
                             SlotByte(frame, 0) == DALVO_I2C_BUFFER_FRAME;
    const bool readFrame = frame.kind == frame::Kind::I2cRead;
    std::array<std::uint8_t, DALVO_I2C_BUFFER_BYTES> read{};
    std::size_t readCount = 0;

    m_i2c.Start();
    for (int slot = 0; slot < frame.count; ++slot) {
        int substitute = -1;
        if (bufferFrame && slot == 0)
            substitute = kEepromWriteAddress;
        else if (bufferFrame && std::size_t(slot - 1) < m_i2cBuffer.length)
            substitute = m_i2cBuffer.bytes[std::size_t(slot - 1)];
        std::uint32_t levels = 0;
        bool sampled = false;
        bool ackSlotListened = false;
        for (int bit = 0; bit < frame::kI2cSlotCells; ++bit) {
            const std::uint8_t cell = frame.cells[std::size_t(1 + slot * frame::kI2cSlotCells + bit)];
            const bool release = (cell & frame::kRelease) != 0;
            bool high = release || (cell & frame::kData) != 0;
            if (substitute >= 0 && bit < 8)
                high = ((substitute >> (7 - bit)) & 1) != 0;
            const bool level = m_i2c.Clock(high);
            levels = (levels << 1) | (level ? 1u : 0u);
            sampled = sampled || (cell & frame::kSample) != 0;
            if (bit == 8)
                ackSlotListened = release;
        }
        // Levels hold the nine clocks, the first in bit 8: the word gives the
        // data bits in 7-0 and the acknowledge in bit 8.
        if (sampled)
            Deliver(kI2cWordTag | (levels & 1) << 8 | levels >> 1);
        if (ackSlotListened)
            m_flags = (m_flags & ~(DALVO_STATUS_ACK | DALVO_STATUS_NACK)) |
                      ((levels & 1) != 0 ? DALVO_STATUS_NACK : DALVO_STATUS_ACK);
        if (readFrame && slot > 0 && readCount < read.size())
            read[readCount++] = std::uint8_t(levels >> 1);
    }
    m_i2c.Stop();
    if (readFrame)
        m_i2cBuffer.Assign(std::span(read.data(), readCount));
}

void SimMaster::ExecuteJtag(const frame::Decoded &frame)
{
    for (int byte = 0; byte < frame.count; ++byte) {
        std::uint32_t tdoBits = 0;
        bool sampled = false;
        for (int bit = 0; bit < frame::kJtagByteCells; ++bit) {
            const std::uint8_t cell = frame.cells[std::size_t(byte * frame::kJtagByteCells + bit)];
            const bool tdo = m_jtag.Clock((cell & frame::kTms) != 0, (cell & frame::kData) != 0);
            if ((cell & frame::kSample) != 0) {
                sampled = true;
                tdoBits |= (tdo ? 1u : 0u) << bit;
            }
        }
        if (sampled)
            Deliver(kJtagWordTag | tdoBits);
    }
}

} // namespace bench
